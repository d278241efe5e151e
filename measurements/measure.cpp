#include "measurements/measure.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace measurements {
namespace {

// Where the line through samples i-1 and i reaches `level`, in samples.
double CrossingAt(std::span<const std::int32_t> x, std::size_t i, double level) {
  const double a = x[i - 1], b = x[i];
  return b == a ? static_cast<double>(i) : static_cast<double>(i - 1) + (level - a) / (b - a);
}

struct Crossings {
  std::vector<double> rising, falling;  // in samples
};

// Crossings of the mid level with hysteresis: the signal must go past mid -/+ hysteresis before
// the next crossing in the other direction counts; the crossing itself is where it passed mid.
struct MidCrossingFinder {
  // Samples are integers: v > x holds exactly when v > floor(x), v < x when v < ceil(x).
  MidCrossingFinder(double mid, double hysteresis)
      : mid(mid),
        high(static_cast<std::int32_t>(std::floor(mid + hysteresis))),
        low(static_cast<std::int32_t>(std::ceil(mid - hysteresis))),
        atOrBelow(static_cast<std::int32_t>(std::floor(mid))),
        atOrAbove(static_cast<std::int32_t>(std::ceil(mid))) {}

  void Step(std::span<const std::int32_t> x, std::size_t i) {
    const std::int32_t v = x[i];
    if (v <= atOrBelow) lastAtOrBelow = i;
    if (v >= atOrAbove) lastAtOrAbove = i;
    if (v > high && side != Side::High) {
      if (side == Side::Low) found.rising.push_back(CrossingAt(x, lastAtOrBelow + 1, mid));
      side = Side::High;
    } else if (v < low && side != Side::Low) {
      if (side == Side::High) found.falling.push_back(CrossingAt(x, lastAtOrAbove + 1, mid));
      side = Side::Low;
    }
  }

  double mid;
  std::int32_t high, low, atOrBelow, atOrAbove;
  enum class Side { Unknown, Low, High } side = Side::Unknown;
  std::size_t lastAtOrBelow = 0, lastAtOrAbove = 0;
  Crossings found;
};

// The time from the `from` level to the `to` level over every whole edge: one that starts at or
// before `from` and goes past `to` without falling back to `from` (a rising edge when to > from,
// a falling one otherwise). Sums the edges' times in samples.
struct EdgeTimer {
  EdgeTimer(double from, double to)
      : from(from),
        to(to),
        rising(to > from),
        fromInt(static_cast<std::int32_t>(rising ? std::floor(from) : std::ceil(from))),
        toInt(static_cast<std::int32_t>(rising ? std::floor(to) : std::ceil(to))) {}

  bool Past(std::int32_t v, std::int32_t level) const { return rising ? v > level : v < level; }

  void Step(std::span<const std::int32_t> x, std::size_t i) {
    const std::int32_t v = x[i];
    if (!Past(v, fromInt)) {
      armed = true;
      started = false;
      return;
    }
    if (armed && !started) {
      start = CrossingAt(x, i, from);  // x[i - 1] was at or before `from`
      started = true;
    }
    if (started && Past(v, toInt)) {
      total += CrossingAt(x, i, to) - start;
      ++edges;
      armed = started = false;
    }
  }
  std::optional<double> Mean() const {
    if (edges == 0) return std::nullopt;
    return total / edges;
  }

  double from, to;
  bool rising;
  std::int32_t fromInt, toInt;
  bool armed = false;    // the signal was at or before `from` since the last edge
  bool started = false;  // and has since gone past `from`, at `start`
  double start = 0, total = 0;
  int edges = 0;
};

}  // namespace

ChannelMeasurements Measure(std::span<const std::int32_t> samples, double sampleRateHz) {
  ChannelMeasurements m;
  if (samples.empty()) return m;
  // Sums of integers are exact: no rounding however long the record.
  std::int64_t sum = 0, sumOfSquares = 0;
  std::int32_t low = samples[0], high = samples[0];
  for (const std::int32_t v : samples) {
    sum += v;
    sumOfSquares += static_cast<std::int64_t>(v) * v;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  const auto n = static_cast<long double>(samples.size());
  m.minimum = low;
  m.maximum = high;
  m.mean = static_cast<double>(sum / n);
  m.rms = static_cast<double>(std::sqrt(sumOfSquares / n));
  const long double spread = n * sumOfSquares - static_cast<long double>(sum) * sum;
  m.acRms = static_cast<double>(std::sqrt(std::max<long double>(spread, 0)) / n);
  m.clipped = low <= kLowestCount || high >= kHighestCount;

  const double peakToPeak = static_cast<double>(high) - low;
  if (!m.clipped) m.peakToPeak = peakToPeak;
  if (peakToPeak < kFlatBelow || sampleRateHz <= 0) return m;

  const double secondsPerSample = 1.0 / sampleRateHz;
  // One pass for the crossings of the mid level and both kinds of edge.
  MidCrossingFinder mid((static_cast<double>(high) + low) / 2, kHysteresis * peakToPeak);
  EdgeTimer rise(low + 0.1 * peakToPeak, low + 0.9 * peakToPeak);
  EdgeTimer fall(low + 0.9 * peakToPeak, low + 0.1 * peakToPeak);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    mid.Step(samples, i);
    rise.Step(samples, i);
    fall.Step(samples, i);
  }
  const Crossings& crossings = mid.found;
  if (crossings.rising.size() >= 2) {
    const double first = crossings.rising.front(), last = crossings.rising.back();
    m.periods = static_cast<int>(crossings.rising.size()) - 1;
    m.period = (last - first) / m.periods * secondsPerSample;
    m.frequency = 1.0 / *m.period;
    // Time above mid in the whole periods: from each rising crossing to the falling one after.
    double highTime = 0;
    auto falling = crossings.falling.begin();
    for (std::size_t k = 0; k + 1 < crossings.rising.size(); ++k) {
      falling = std::lower_bound(falling, crossings.falling.end(), crossings.rising[k]);
      if (falling == crossings.falling.end() || *falling > crossings.rising[k + 1]) break;
      highTime += *falling - crossings.rising[k];
    }
    m.dutyCycle = 100.0 * highTime / (last - first);
  }
  // A clipped channel's amplitude is unknown, and so are its 10 % and 90 % levels.
  if (!m.clipped) {
    if (const auto time = rise.Mean()) m.riseTime = *time * secondsPerSample;
    if (const auto time = fall.Mean()) m.fallTime = *time * secondsPerSample;
  }
  return m;
}

}  // namespace measurements
