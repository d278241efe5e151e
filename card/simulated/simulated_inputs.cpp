/*
 * Computes the test signals and their trigger instants straight from the time, with no state but
 * the seed, so samples can be asked for in any order and come out the same again. Codes are a sine
 * or square value plus hashed noise, clipped to the converter's range. Triggers are solved by
 * phase arithmetic on the noiseless signals, so the sampled codes may cross the level slightly
 * earlier or later.
 */
#include "card/simulated/simulated_inputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "card/control_word.h"

namespace card {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kNarrowRangeGain = 2;

std::int64_t Modulo(std::int64_t value, std::int64_t period) {
  // The remainder takes the dividend's sign, so negative differences need the correction: -30 in a
  // period of 200 gives 170.
  const std::int64_t r = value % period;
  return r < 0 ? r + period : r;
}

// The first t >= from with t mod period == offset.
std::int64_t NextAtPhase(std::int64_t from, std::int64_t period, std::int64_t offset) {
  // From 250, with period 200 and offset 20, this gives 420; a time already at the offset is
  // returned unchanged.
  return from + Modulo(offset - from, period);
}

std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::uint16_t ToCode(double value) {
  // A narrow-range sine peak, 2047 + 3000, clips to 4095.
  return static_cast<std::uint16_t>(std::clamp(std::lround(2047 + value), 0L, 4095L));
}

double SinePhase(std::int64_t tNs) {
  return kTwoPi * static_cast<double>(Modulo(tNs, SimulatedInputs::kSinePeriodNs)) /
         SimulatedInputs::kSinePeriodNs;
}

bool SquareHigh(std::int64_t tNs) {
  return Modulo(tNs, SimulatedInputs::kSquarePeriodNs) < SimulatedInputs::kSquarePeriodNs / 2;
}

// The next crossing of the sine on channel 1 through `level` (volts-like, around 0).
std::optional<std::int64_t> NextSineCrossing(double amplitude, double level, bool falling,
                                             std::int64_t from) {
  if (std::abs(level) >= amplitude) return std::nullopt;
  const double rising = std::asin(level / amplitude);
  // The sine passes a level upwards at its arcsine and downwards at pi minus that: level 750 of
  // amplitude 1500 gives phases of 8,333,334 and 41,666,667 ns, rounded up so the instant is not
  // before the crossing.
  double target = falling ? std::numbers::pi - rising : rising;
  if (target < 0) target += kTwoPi;
  const auto offset =
      static_cast<std::int64_t>(std::ceil(target / kTwoPi * SimulatedInputs::kSinePeriodNs));
  return NextAtPhase(from, SimulatedInputs::kSinePeriodNs, offset);
}

std::optional<std::int64_t> NextSquareCrossing(double amplitude, double level, bool falling,
                                               std::int64_t from) {
  // The square's edges are vertical, so the level decides only whether there is a crossing, not
  // when.
  if (std::abs(level) >= amplitude) return std::nullopt;
  return NextAtPhase(from, SimulatedInputs::kSquarePeriodNs,
                     falling ? SimulatedInputs::kSquarePeriodNs / 2 : 0);
}

}  // namespace

std::int64_t NextExternalEdge(std::uint32_t konfig, std::int64_t fromNs) {
  return NextAtPhase(fromNs, SimulatedInputs::kExternalPeriodNs,
                     (konfig & kExternalEdge) ? SimulatedInputs::kExternalWidthNs : 0);
}

int SimulatedInputs::Noise(std::int64_t tNs, int channel) const {
  // Doubling the time and adding the channel gives odd values for channel 1 and even ones for
  // channel 2, so the two never hash the same number.
  const std::uint64_t h = SplitMix(
      seed_ ^ SplitMix(static_cast<std::uint64_t>(tNs) * 2 + static_cast<std::uint64_t>(channel)));
  return static_cast<int>(h % (2 * kNoise + 1)) - kNoise;
}

InputCodes SimulatedInputs::At(std::int64_t tNs, bool wideRange) const {
  const double gain = wideRange ? 1 : kNarrowRangeGain;
  const double sine = gain * kSineAmplitude * std::sin(SinePhase(tNs));
  const double square = gain * (SquareHigh(tNs) ? kSquareAmplitude : -kSquareAmplitude);
  return {ToCode(sine + Noise(tNs, 1)), ToCode(square + Noise(tNs, 2))};
}

std::optional<std::int64_t> SimulatedInputs::NextTrigger(std::uint32_t konfig,
                                                         std::int64_t fromNs) const {
  std::optional<std::int64_t> level;
  std::optional<std::int64_t> external;
  if (konfig & kLevelTrigger) {
    const double gain = (konfig & kInputRange) ? 1 : kNarrowRangeGain;
    // Measured from mid-scale: trigger level 200 becomes 3200 - 2047 = 1153, beyond the wide
    // range's square of 1000 but within the narrow range's 2000.
    const double threshold = LevelCode(TriggerLevelOf(konfig)) - 2047.0;
    const bool falling = konfig & kLevelEdge;
    // Clipping at the converters' limits never hides a crossing: thresholds stay inside them.
    level = (konfig & kTriggerFromChannel2)
                ? NextSquareCrossing(gain * kSquareAmplitude, threshold, falling, fromNs)
                : NextSineCrossing(gain * kSineAmplitude, threshold, falling, fromNs);
  }
  if (konfig & kExternalTrigger) external = NextExternalEdge(konfig, fromNs);
  if (level && external) return std::min(*level, *external);
  return level ? level : external;
}

}  // namespace card
