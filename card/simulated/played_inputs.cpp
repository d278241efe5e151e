#include "card/simulated/played_inputs.h"

#include <algorithm>
#include <stdexcept>

#include "card/control_word.h"

namespace card {
namespace {

// Floor division: the sample periods from the origin to t, before the origin too.
std::int64_t PeriodsTo(std::int64_t offsetNs, std::int64_t periodNs) {
  const std::int64_t q = offsetNs / periodNs;
  return (offsetNs % periodNs != 0 && offsetNs < 0) ? q - 1 : q;
}

std::uint16_t CodeOf(std::int32_t sample) {
  return static_cast<std::uint16_t>(sample + kSampleOffset);
}

}  // namespace

PlayedInputs::PlayedInputs(std::vector<SamplePair> samples) : samples_(std::move(samples)) {
  if (samples_.empty()) throw std::invalid_argument("a played record needs a sample");
}

void PlayedInputs::Restart(std::int64_t nowNs, std::int64_t periodNs) {
  originNs_ = nowNs;
  periodNs_ = std::max<std::int64_t>(periodNs, 1);
}

const SamplePair& PlayedInputs::Played(std::int64_t k) const {
  const auto n = static_cast<std::int64_t>(samples_.size());
  return samples_[static_cast<std::size_t>(((k % n) + n) % n)];
}

InputCodes PlayedInputs::At(std::int64_t tNs, bool) const {
  const SamplePair& sample = Played(PeriodsTo(tNs - originNs_, periodNs_));
  return {CodeOf(sample.channel1), CodeOf(sample.channel2)};
}

std::optional<std::int64_t> PlayedInputs::NextLevelCrossing(std::uint32_t konfig,
                                                            std::int64_t fromNs) const {
  const int threshold = LevelCode(TriggerLevelOf(konfig));
  const bool falling = konfig & kLevelEdge;
  const bool channel2 = konfig & kTriggerFromChannel2;
  const auto code = [&](std::int64_t k) {
    const SamplePair& sample = Played(k);
    return static_cast<int>(CodeOf(channel2 ? sample.channel2 : sample.channel1));
  };
  // The first sample at or after fromNs; one pass round the record finds every crossing.
  std::int64_t k = PeriodsTo(fromNs - originNs_ - 1, periodNs_) + 1;
  for (std::size_t i = 0; i < samples_.size(); ++i, ++k) {
    const int before = code(k - 1);
    const int now = code(k);
    if (falling ? (before >= threshold && now < threshold)
                : (before < threshold && now >= threshold)) {
      return originNs_ + k * periodNs_;
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> PlayedInputs::NextTrigger(std::uint32_t konfig,
                                                      std::int64_t fromNs) const {
  std::optional<std::int64_t> level;
  std::optional<std::int64_t> external;
  if (konfig & kLevelTrigger) level = NextLevelCrossing(konfig, fromNs);
  // The pulse train runs in step with the playback, its first rising edge half a period after
  // the command, so an externally triggered record of a played record is the same whenever it
  // is taken (and not the free-running one).
  if (konfig & kExternalTrigger) {
    const std::int64_t start = originNs_ + SimulatedInputs::kExternalPeriodNs / 2;
    external = start + NextExternalEdge(konfig, fromNs - start);
  }
  if (level && external) return std::min(*level, *external);
  return level ? level : external;
}

}  // namespace card
