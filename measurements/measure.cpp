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

// Crossings of `mid` with hysteresis: the signal must go past mid -/+ hysteresis before the
// next crossing in the other direction counts; the crossing itself is where it passed `mid`.
Crossings MidCrossings(std::span<const std::int32_t> x, double mid, double hysteresis) {
  Crossings found;
  enum class Side { Unknown, Low, High } side = Side::Unknown;
  std::size_t lastBelowOrAt = 0, lastAboveOrAt = 0;  // latest sample on each side of mid
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double v = x[i];
    if (v <= mid) lastBelowOrAt = i;
    if (v >= mid) lastAboveOrAt = i;
    if (v > mid + hysteresis && side != Side::High) {
      if (side == Side::Low) found.rising.push_back(CrossingAt(x, lastBelowOrAt + 1, mid));
      side = Side::High;
    } else if (v < mid - hysteresis && side != Side::Low) {
      if (side == Side::High) found.falling.push_back(CrossingAt(x, lastAboveOrAt + 1, mid));
      side = Side::Low;
    }
  }
  return found;
}

// The mean time (in samples) from the `from` level to the `to` level over every whole edge: one
// that starts at or before `from` and goes past `to` without falling back to `from` (a rising
// edge when to > from, a falling one otherwise).
std::optional<double> EdgeTime(std::span<const std::int32_t> x, double from, double to) {
  const bool rising = to > from;
  const auto past = [rising](double v, double level) { return rising ? v > level : v < level; };
  double total = 0;
  int edges = 0;
  bool armed = false;    // the signal was at or before `from` since the last edge
  bool started = false;  // and has since gone past `from`, at `start`
  double start = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!past(x[i], from)) {
      armed = true;
      started = false;
      continue;
    }
    if (armed && !started) {
      start = CrossingAt(x, i, from);  // x[i - 1] was at or before `from`
      started = true;
    }
    if (started && past(x[i], to)) {
      total += CrossingAt(x, i, to) - start;
      ++edges;
      armed = started = false;
    }
  }
  if (edges == 0) return std::nullopt;
  return total / edges;
}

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
  const double mid = (static_cast<double>(high) + low) / 2;
  const Crossings crossings = MidCrossings(samples, mid, kHysteresis * peakToPeak);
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
  if (!m.clipped) {
    const double level10 = low + 0.1 * peakToPeak, level90 = low + 0.9 * peakToPeak;
    if (const auto rise = EdgeTime(samples, level10, level90)) {
      m.riseTime = *rise * secondsPerSample;
    }
    if (const auto fall = EdgeTime(samples, level90, level10)) {
      m.fallTime = *fall * secondsPerSample;
    }
  }
  return m;
}

}  // namespace measurements
