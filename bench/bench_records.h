// Records for the benchmarks, taken from the simulated card so the traces look like real ones.
#pragma once

#include <memory>

#include "acquisition/readout.h"
#include "acquisition/sample_buffers.h"
#include "card/control_word.h"
#include "card/simulated/clock.h"
#include "card/simulated/simulated_card.h"

namespace bench {

inline constexpr card::Port kBase = card::SimulatedCard::kDefaultBase;

// A simulated card whose free-running capture of 32768 samples (at 1 MHz unless another rate
// code is given) has completed, so its memory holds a full record of the simulated inputs.
struct CompletedCapture {
  explicit CompletedCapture(int rateCode = 4) {
    card::IssueCommand(card, kBase, card::StartKonfig(127, rateCode, 3), card::CmdStartRun);
    clock.Advance(std::chrono::seconds(60));
  }
  card::ManualClock clock;
  card::SimulatedCard card{clock};
};

// A record of lastIndex + 1 samples read from such a capture.
inline std::unique_ptr<acquisition::SampleBuffers> SimulatedRecord(std::uint16_t lastIndex,
                                                                   int rateCode = 4) {
  CompletedCapture capture(rateCode);
  auto buffers = std::make_unique<acquisition::SampleBuffers>();
  acquisition::ReadSampleMemory(capture.card, kBase, *buffers, lastIndex);
  return buffers;
}

}  // namespace bench
