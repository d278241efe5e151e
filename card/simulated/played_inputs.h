// A saved record played at the simulated card's inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "card/ports.h"
#include "card/simulated/simulated_inputs.h"

namespace card {

// One saved sample per card sample, in order, looped at the end. Every command starts the
// record again from its first sample at the rate the command sets, so whatever the length,
// a record taken after the command holds the saved samples; the samples just before it are
// the record's end, looped. The input-range bit does not scale the saved values. The level
// trigger fires on the played samples (the first sample at or past the level, with the
// edge's direction); the external input is the simulated card's pulse train in step with the
// playback: its first rising edge 100 ms after each command.
class PlayedInputs final : public InputSignals {
 public:
  // `samples`: at least one, each within kLowestSample..kHighestSample.
  explicit PlayedInputs(std::vector<SamplePair> samples);

  InputCodes At(std::int64_t tNs, bool wideRange) const override;
  std::optional<std::int64_t> NextTrigger(std::uint32_t konfig, std::int64_t fromNs) const override;
  void Restart(std::int64_t nowNs, std::int64_t periodNs) override;

 private:
  // The sample played k sample periods after the last restart.
  const SamplePair& Played(std::int64_t k) const;
  std::optional<std::int64_t> NextLevelCrossing(std::uint32_t konfig, std::int64_t fromNs) const;

  std::vector<SamplePair> samples_;
  std::int64_t originNs_ = 0;
  std::int64_t periodNs_ = 1'000'000;
};

}  // namespace card
