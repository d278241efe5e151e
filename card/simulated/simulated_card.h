// A model of the card behind the port interface, for running the program without the card.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "card/ports.h"
#include "card/simulated/clock.h"
#include "card/simulated/simulated_inputs.h"

namespace card {

// Honours the port map, the control word and the commands:
// - StatusByte: identity 9 in bits 4-7; state 1 while armed, 2 while capturing, 0 when idle or
//   when the record is complete.
// - Reset-and-configure takes the word and goes idle; start-to-run triggers at once; start-to-arm
//   waits for the trigger the word chooses; "LET'S GO" triggers an armed card at once.
// - A capture keeps the post-trigger samples of the length code at the rate code's rate, in
//   real time from the clock; the rest of the 32768-word ring holds the samples before the
//   trigger.
// - The memory port gives one stale word after each start command, then the record newest
//   sample first, round the ring.
// - Ports outside the card's 16 read as all ones; writes there are ignored.
// - Every port access takes the bus for kPortAccessNs, as a read of a PCI card's I/O port does:
//   the readout of a record takes the time it takes the card, not the host's speed alone.
// Every command latches the word; a capture keeps the rate, length and range it started with.
// The inputs hear of every command but "LET'S GO", with the sample period it sets.
class SimulatedCard final : public PortIo {
 public:
  static constexpr Port kDefaultBase = 0x300;
  static constexpr std::size_t kMemoryWords = 32768;
  static constexpr std::uint64_t kDefaultSeed = 0x05C1105C0;
  // A read of an I/O port on the PCI bus: non-posted, the processor waits for the card's answer
  // through the host bridge, about a microsecond.
  static constexpr std::int64_t kPortAccessNs = 1000;

  enum class Phase { Idle, Armed, Capturing, Complete };

  explicit SimulatedCard(const Clock& clock, Port base = kDefaultBase,
                         std::uint64_t seed = kDefaultSeed);
  // With other signals at the inputs, such as a saved record played back.
  SimulatedCard(const Clock& clock, Port base, std::unique_ptr<InputSignals> inputs);

  void AttachCard(Port) override {}
  void PortOut32(Port port, std::uint32_t value) override;
  std::uint8_t PortIn8(Port port) override;
  std::uint16_t PortIn16(Port port) override;
  std::uint32_t PortIn32(Port port) override;

  Port base() const { return base_; }
  Phase phase();
  // The last word written to the control register, command code included.
  std::uint32_t lastControlWord() const { return lastControlWord_; }
  std::optional<std::int64_t> triggerNs() const { return triggerNs_; }
  // When the running or finished capture completes; nothing while idle or waiting for a
  // trigger.
  std::optional<std::int64_t> completionNs() const;
  // The word the memory holds at an age (0 = newest sample); std::out_of_range past the ring.
  SampleWord MemoryWord(std::size_t age);

 private:
  struct Capture {
    std::int64_t periodNs = 0;
    std::uint32_t postSamples = 0;
    bool wideRange = true;
    bool showTrigger = false;
  };

  // What a command last told the inputs (InputSignals::Restart).
  struct Restarted {
    std::int64_t nowNs = 0;
    std::int64_t periodNs = 0;
    friend bool operator==(const Restarted&, const Restarted&) = default;
  };

  void Advance();
  void Command(std::uint32_t word);
  void Restart(Restarted restarted);
  void Start(std::uint32_t konfig);
  void FillMemory();
  SampleWord NextMemoryWord();
  std::uint8_t StatusValue();
  bool IsCardPort(Port port) const { return static_cast<Port>(port - base_) < kCardPortCount; }
  void TakeBus();

  const Clock& clock_;
  Port base_;
  std::unique_ptr<InputSignals> inputs_;
  std::uint32_t konfig_ = 0;
  std::uint32_t lastControlWord_ = 0;
  Phase phase_ = Phase::Idle;
  Capture capture_;
  std::optional<std::int64_t> triggerNs_;
  Restarted restarted_;
  // The ring is worked out as it is read, newest first: a reader takes the record's words and
  // the stale one, so a short record never costs the whole ring. Ages from `known_` on are
  // those of `pending_`, the last capture, with the inputs as they were when it completed.
  std::vector<SampleWord> memory_;  // index = age, 0 = newest
  std::size_t known_ = kMemoryWords;
  struct Pending {
    Capture capture;
    std::int64_t newestNs = 0;
    Restarted inputs;
  } pending_;
  std::size_t nextAge_ = 0;
  bool staleNext_ = true;
  SampleWord latch_ = 0;        // the word the memory port returned last
  std::int64_t busFreeNs_ = 0;  // when the accesses made so far are over
};

}  // namespace card
