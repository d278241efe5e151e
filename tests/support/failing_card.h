// A card that answers the start-up as the card does and then fails the ways a card fails: its
// state bits never report the record complete, its status byte no longer carries the card's
// identity (the empty bus reads all ones), or every access fails with an error number as
// the hardware ports report one ("I/O error 19" from the driver when the card was removed).
// Time passes only on its clock, a step per busy status read, so no test waits for it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "card/ports.h"
#include "card/simulated/clock.h"
#include "errors/runtime_error.h"

namespace testing_support {

class FailingCard : public card::PortIo {
 public:
  static constexpr std::uint8_t kBusy = 0x91;  // identity 9, state bits 1
  static constexpr std::uint8_t kDone = 0x90;

  explicit FailingCard(card::ManualClock& clock) : clock_(clock) {}

  // Each status read after a start command moves the clock by `step`; the card reports the
  // record complete after `finishAfter` such reads (never without).
  std::chrono::nanoseconds step{std::chrono::milliseconds(100)};
  std::optional<int> finishAfter;
  // What a busy status read gives: 0xFF is the empty bus of a card gone from the slot.
  std::uint8_t busy = kBusy;
  // Once set (after the start-up), every access fails with this error number.
  std::optional<int> errorNumber;
  // Raised after this many busy reads: ends a wait the way ABOR does.
  std::optional<int> stopAfter;
  std::atomic<bool>* stop = nullptr;

  int busyReads = 0;  // of the present record
  int starts = 0;     // start commands written

  void AttachCard(card::Port) override {}
  void PortOut32(card::Port, std::uint32_t value) override {
    Fail();
    const std::uint32_t command = value & 3;
    if (command == card::CmdStartArm || command == card::CmdStartRun) {
      ++starts;
      busyReads = 0;
    }
  }
  std::uint8_t PortIn8(card::Port) override {
    Fail();
    if (starts == 0) return kDone;
    if (finishAfter && busyReads >= *finishAfter) return kDone;
    ++busyReads;
    clock_.Advance(step);
    if (stop && stopAfter && busyReads >= *stopAfter) stop->store(true);
    return busy;
  }
  std::uint16_t PortIn16(card::Port) override {
    Fail();
    return kDone;
  }
  std::uint32_t PortIn32(card::Port) override {
    Fail();
    return 0x08000800u;  // both converters at mid-scale
  }

 private:
  void Fail() const {
    if (errorNumber) throw errors::RuntimeError("I/O error " + std::to_string(*errorNumber));
  }

  card::ManualClock& clock_;
};

}  // namespace testing_support
