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
  MidCrossingFinder(double midLevel, double hysteresis)
      : mid(midLevel),
        high(static_cast<std::int32_t>(std::floor(midLevel + hysteresis))),
        low(static_cast<std::int32_t>(std::ceil(midLevel - hysteresis))),
        atOrBelow(static_cast<std::int32_t>(std::floor(midLevel))),
        atOrAbove(static_cast<std::int32_t>(std::ceil(midLevel))) {}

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
  EdgeTimer(double fromLevel, double toLevel)
      : from(fromLevel),
        to(toLevel),
        rising(toLevel > fromLevel),
        fromInt(static_cast<std::int32_t>(rising ? std::floor(fromLevel) : std::ceil(fromLevel))),
        toInt(static_cast<std::int32_t>(rising ? std::floor(toLevel) : std::ceil(toLevel))) {}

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
      durations.push_back(CrossingAt(x, i, to) - start);
      armed = started = false;
    }
  }
  // The median edge: one edge timed from a glitch does not move it.
  std::optional<double> Median() {
    if (durations.empty()) return std::nullopt;
    const auto middle = durations.begin() + static_cast<std::ptrdiff_t>(durations.size() / 2);
    std::nth_element(durations.begin(), middle, durations.end());
    if (durations.size() % 2 == 1) return *middle;
    return (*middle + *std::max_element(durations.begin(), middle)) / 2;
  }

  double from, to;
  bool rising;
  std::int32_t fromInt, toInt;
  bool armed = false;    // the signal was at or before `from` since the last edge
  bool started = false;  // and has since gone past `from`, at `start`
  double start = 0;
  std::vector<double> durations;  // in samples
};

// A histogram part's mode must hold this many times the part's average count per bin to be a
// level; below it the part has no clear level (a ramp, a triangle).
constexpr double kClearMode = 2.0;
constexpr int kMostBins = 256;

struct Levels {
  double base, top;
};

// Base and top as IEEE 181's histogram method gives them: the histogram of the samples from
// `low` to `high` in at most kMostBins bins, split at `mean`; each part's fullest bin (the one
// nearest the part's end on a tie) gives its level as the mean of the samples in it, or, without
// a clear mode, the part's end.
Levels HistogramLevels(std::span<const std::int32_t> x, std::optional<std::size_t> skip,
                       std::int32_t low, std::int32_t high, double mean) {
  const std::int64_t values = static_cast<std::int64_t>(high) - low + 1;
  const int bins = static_cast<int>(std::min<std::int64_t>(kMostBins, values));
  const double width = static_cast<double>(values) / bins;
  const auto binOf = [&](double v) {
    return std::min(bins - 1, static_cast<int>((v - low) / width));
  };
  std::vector<std::int64_t> lowerCount(static_cast<std::size_t>(bins)), upperCount(lowerCount);
  std::vector<std::int64_t> lowerSum(lowerCount), upperSum(lowerCount);
  std::int64_t lowerTotal = 0, upperTotal = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i == skip) continue;
    const auto bin = static_cast<std::size_t>(binOf(x[i]));
    if (x[i] < mean) {
      ++lowerCount[bin];
      lowerSum[bin] += x[i];
      ++lowerTotal;
    } else {
      ++upperCount[bin];
      upperSum[bin] += x[i];
      ++upperTotal;
    }
  }
  const int split = binOf(mean);
  const auto level = [&](const std::vector<std::int64_t>& count,
                         const std::vector<std::int64_t>& sum, std::int64_t total, int first,
                         int last, bool lowerPart, double end) {
    if (total == 0) return end;
    std::size_t mode = static_cast<std::size_t>(lowerPart ? first : last);
    for (int b = first; b <= last; ++b) {
      const auto k = static_cast<std::size_t>(b);
      if (lowerPart ? count[k] > count[mode] : count[k] >= count[mode]) mode = k;
    }
    const double average = static_cast<double>(total) / (last - first + 1);
    if (static_cast<double>(count[mode]) < kClearMode * average) return end;
    return static_cast<double>(sum[mode]) / static_cast<double>(count[mode]);
  };
  return {level(lowerCount, lowerSum, lowerTotal, 0, split, true, low),
          level(upperCount, upperSum, upperTotal, split, bins - 1, false, high)};
}

// The period the rising crossings repeat with: the median of their spacings, when most spacings
// (kLeastEvenShare) lie within kMostPeriodJitter of it. A glitch adds a crossing that splits one
// period in two uneven spacings; those are left out, and the count of whole periods comes from
// the span of all crossings.
struct Period {
  int periods = 0;
  double samples = 0;      // one period
  std::vector<bool> even;  // per spacing: within the jitter of the median
};
constexpr double kLeastEvenShare = 0.8;

std::optional<Period> PeriodOf(const std::vector<double>& rising) {
  if (rising.size() < 2) return std::nullopt;
  std::vector<double> spacings(rising.size() - 1);
  for (std::size_t k = 0; k + 1 < rising.size(); ++k) spacings[k] = rising[k + 1] - rising[k];
  std::vector<double> sorted = spacings;
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
  std::nth_element(sorted.begin(), middle, sorted.end());
  const double median = *middle;
  Period period;
  std::size_t even = 0;
  for (const double spacing : spacings) {
    period.even.push_back(std::fabs(spacing - median) <= kMostPeriodJitter * median);
    even += period.even.back() ? 1u : 0u;
  }
  if (static_cast<double>(even) < kLeastEvenShare * static_cast<double>(spacings.size())) {
    return std::nullopt;
  }
  const double span = rising.back() - rising.front();
  period.periods = std::max(1, static_cast<int>(std::lround(span / median)));
  period.samples = span / period.periods;
  return period;
}

}  // namespace

ChannelMeasurements Measure(std::span<const std::int32_t> samples, double sampleRateHz,
                            std::optional<std::size_t> marker) {
  ChannelMeasurements m;
  if (marker && *marker >= samples.size()) marker.reset();
  if (samples.empty() || (marker && samples.size() == 1)) return m;
  // The marker's place bridged by its neighbours, for the times.
  std::vector<std::int32_t> bridged;
  if (marker) {
    bridged.assign(samples.begin(), samples.end());
    const std::size_t k = *marker;
    const std::int32_t before = k > 0 ? bridged[k - 1] : bridged[k + 1];
    const std::int32_t after = k + 1 < bridged.size() ? bridged[k + 1] : bridged[k - 1];
    bridged[k] = static_cast<std::int32_t>(
        std::lround((static_cast<double>(before) + static_cast<double>(after)) / 2));
    samples = bridged;
  }
  // Sums of integers are exact: no rounding however long the record.
  std::int64_t sum = 0, sumOfSquares = 0;
  const std::size_t first = marker == std::size_t{0} ? 1 : 0;
  std::int32_t low = samples[first], high = samples[first];
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i == marker) continue;
    const std::int32_t v = samples[i];
    sum += v;
    sumOfSquares += static_cast<std::int64_t>(v) * v;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  const auto n = static_cast<long double>(samples.size() - (marker ? 1 : 0));
  m.minimum = low;
  m.maximum = high;
  m.mean = static_cast<double>(sum / n);
  m.rms = static_cast<double>(std::sqrt(sumOfSquares / n));
  const long double spread = n * sumOfSquares - static_cast<long double>(sum) * sum;
  m.acRms = static_cast<double>(std::sqrt(std::max<long double>(spread, 0)) / n);
  m.clipped = low <= kLowestCount || high >= kHighestCount;

  const double peakToPeak = static_cast<double>(high) - low;
  if (!m.clipped) m.peakToPeak = peakToPeak;
  const Levels levels = HistogramLevels(samples, marker, low, high, *m.mean);
  m.base = levels.base;
  m.top = levels.top;
  const double amplitude = levels.top - levels.base;
  if (amplitude < kFlatBelow) return m;

  // One pass for the crossings of the mid level and both kinds of edge.
  MidCrossingFinder mid((levels.top + levels.base) / 2, kHysteresis * amplitude);
  EdgeTimer rise(levels.base + 0.1 * amplitude, levels.base + 0.9 * amplitude);
  EdgeTimer fall(levels.base + 0.9 * amplitude, levels.base + 0.1 * amplitude);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    mid.Step(samples, i);
    rise.Step(samples, i);
    fall.Step(samples, i);
  }
  const Crossings& crossings = mid.found;
  const bool known = sampleRateHz > 0;
  const double secondsPerSample = known ? 1.0 / sampleRateHz : 0;
  std::optional<double> periodSamples;
  if (const auto period = PeriodOf(crossings.rising)) {
    m.periods = period->periods;
    periodSamples = period->samples;
    if (known) {
      m.period = *periodSamples * secondsPerSample;
      m.frequency = 1.0 / *m.period;
    }
    // Time above mid in the even periods: from each rising crossing to the falling one after.
    double highTime = 0, evenTime = 0;
    auto falling = crossings.falling.begin();
    for (std::size_t k = 0; k + 1 < crossings.rising.size(); ++k) {
      falling = std::lower_bound(falling, crossings.falling.end(), crossings.rising[k]);
      if (falling == crossings.falling.end() || *falling > crossings.rising[k + 1]) break;
      if (!period->even[k]) continue;
      highTime += *falling - crossings.rising[k];
      evenTime += crossings.rising[k + 1] - crossings.rising[k];
    }
    if (evenTime > 0) m.dutyCycle = 100.0 * highTime / evenTime;
  }
  // A clipped channel's amplitude is unknown, and so are its 10 % and 90 % levels; an edge
  // slower than the period is no edge of it.
  if (!m.clipped && known) {
    const auto edge = [&](EdgeTimer& timer) -> std::optional<double> {
      const auto time = timer.Median();
      if (!time || (periodSamples && *time > *periodSamples)) return std::nullopt;
      return *time * secondsPerSample;
    };
    m.riseTime = edge(rise);
    m.fallTime = edge(fall);
  }
  return m;
}

}  // namespace measurements
