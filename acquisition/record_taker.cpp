/*
 * Takes one record per call with settings fixed at construction, blocking the caller while it
 * polls the card. The wait can end early through the shared stop flag or an exception from the
 * caller's check.
 */
#include "acquisition/record_taker.h"

#include "acquisition/readout.h"
#include "card/control_word.h"

namespace acquisition {

RecordTaker::RecordTaker(card::PortIo& ports, card::Port cardBase, std::uint32_t konfig,
                         std::uint16_t lastIndex, const std::atomic<bool>& stop)
    : ports_(ports), base_(cardBase), konfig_(konfig), lastIndex_(lastIndex), stop_(stop) {}

std::optional<RecordSettings> RecordTaker::Take(SampleBuffers& buffers) {
  const bool armed = (konfig_ & (card::kLevelTrigger | card::kExternalTrigger)) != 0;
  card::IssueCommand(ports_, base_, konfig_, armed ? card::CmdStartArm : card::CmdStartRun);
  const card::Port status = card::PortAt(base_, card::kControlOffset);
  pacer_.Begin();
  // The state bits are tested before the stop flag, so a record that is already complete is still
  // read and returned.
  for (std::uint8_t read = ports_.PortIn8(status); (read & card::kStateMask) != 0;
       read = ports_.PortIn8(status)) {
    // Relaxed order is enough because the flag guards no other data. The card stays started here;
    // Stop() sends the reset.
    if (stop_.load(std::memory_order_relaxed)) return std::nullopt;
    if (check_) check_(read);
    pacer_.BetweenRounds();
  }
  ReadSampleMemory(ports_, base_, buffers, lastIndex_);
  return RecordSettingsOf(konfig_, lastIndex_, std::chrono::system_clock::now());
}

void RecordTaker::Stop() {
  card::IssueCommand(ports_, base_, konfig_, card::CmdResetConfig);
}

}  // namespace acquisition
