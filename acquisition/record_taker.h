// The acquisition cycle without a window: the same card commands, the same wait for the state
// bits and the same readout as the window's loop, one record per call, for the capture tool.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "acquisition/record_settings.h"
#include "acquisition/sample_buffers.h"
#include "acquisition/wait_pacer.h"
#include "card/ports.h"

namespace acquisition {

class RecordTaker {
 public:
  // `konfig` is the control word; the card is armed when it chooses the level or the external
  // trigger, else started running. `lastIndex` + 1 samples are read. `stop` ends a wait.
  RecordTaker(card::PortIo& ports, card::Port cardBase, std::uint32_t konfig,
              std::uint16_t lastIndex, const std::atomic<bool>& stop);

  // Starts the card, waits until its state bits read 0 and reads the record into `buffers`;
  // nothing when `stop` was raised during the wait. Throws what the ports throw.
  std::optional<RecordSettings> Take(SampleBuffers& buffers);

  // RESET + KONF, as "STOP" sends it: the card leaves any wait.
  void Stop();

  // Called with the status byte after each round of the wait that finds the card busy; it may
  // throw to end the wait (the card is left as it is). Lets a caller bound a wait that the card
  // must end by itself.
  using WaitCheck = std::function<void(std::uint8_t status)>;
  void CheckWaitWith(WaitCheck check) { check_ = std::move(check); }

 private:
  card::PortIo& ports_;
  card::Port base_;
  std::uint32_t konfig_;
  std::uint16_t lastIndex_;
  const std::atomic<bool>& stop_;
  WaitPacer pacer_;
  WaitCheck check_;
};

}  // namespace acquisition
