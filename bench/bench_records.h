// Records for the benchmarks, taken from the simulated card so the traces look like real ones.
#pragma once

#include <memory>

#include "acquisition/readout.h"
#include "acquisition/sample_buffers.h"
#include "card/clock.h"
#include "card/control_word.h"
#include "card/simulated_card.h"

namespace bench {

// A record of lastIndex + 1 samples of the simulated inputs, as a free-running capture at
// 1 MHz gives it.
inline std::unique_ptr<acquisition::SampleBuffers> SimulatedRecord(std::uint16_t lastIndex) {
  card::ManualClock clock;
  card::SimulatedCard card(clock);
  const card::Port base = card::SimulatedCard::kDefaultBase;
  card::IssueCommand(card, base, card::StartKonfig(127, 4, 3), card::CmdStartRun);
  clock.Advance(std::chrono::seconds(1));
  auto buffers = std::make_unique<acquisition::SampleBuffers>();
  acquisition::ReadSampleMemory(card, base, *buffers, lastIndex);
  return buffers;
}

}  // namespace bench
