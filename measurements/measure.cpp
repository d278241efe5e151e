#include "measurements/measure.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace measurements {
namespace {

// Where the line through samples i-1 and i reaches `level`, in samples.
template <typename Sample>
double CrossingAt(std::span<const Sample> x, std::size_t i, double level) {
  const double a = x[i - 1], b = x[i];
  return b == a ? static_cast<double>(i) : static_cast<double>(i - 1) + (level - a) / (b - a);
}

struct Crossings {
  std::vector<double> rising, falling;  // in samples
};

// Crossings of the mid level with hysteresis: the signal must go past mid -/+ hysteresis before
// the next crossing in the other direction counts; the crossing itself is where it passed mid.
struct MidCrossingFinder {
  MidCrossingFinder(double midLevel, double hysteresis)
      : mid(midLevel), high(midLevel + hysteresis), low(midLevel - hysteresis) {}

  template <typename Sample>
  void Step(std::span<const Sample> x, std::size_t i) {
    const double v = x[i];
    if (v <= mid) lastAtOrBelow = i;
    if (v >= mid) lastAtOrAbove = i;
    if (v > high && side != Side::High) {
      if (side == Side::Low) found.rising.push_back(CrossingAt(x, lastAtOrBelow + 1, mid));
      side = Side::High;
    } else if (v < low && side != Side::Low) {
      if (side == Side::High) found.falling.push_back(CrossingAt(x, lastAtOrAbove + 1, mid));
      side = Side::Low;
    }
  }

  double mid, high, low;
  enum class Side { Unknown, Low, High } side = Side::Unknown;
  std::size_t lastAtOrBelow = 0, lastAtOrAbove = 0;
  Crossings found;
};

// The time from the `from` level to the `to` level over every whole edge: one that starts at or
// before `from` and goes past `to` without falling back to `from` (a rising edge when to > from,
// a falling one otherwise). Sums the edges' times in samples.
struct EdgeTimer {
  EdgeTimer(double fromLevel, double toLevel)
      : from(fromLevel), to(toLevel), rising(toLevel > fromLevel) {}

  bool Past(double v, double level) const { return rising ? v > level : v < level; }

  template <typename Sample>
  void Step(std::span<const Sample> x, std::size_t i) {
    const double v = x[i];
    if (!Past(v, from)) {
      armed = true;
      started = false;
      return;
    }
    if (armed && !started) {
      start = CrossingAt(x, i, from);  // x[i - 1] was at or before `from`
      started = true;
    }
    if (started && Past(v, to)) {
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
// `low` to `high` in at most kMostBins bins (a count wide at the least), split at `mean`; each
// part's fullest bin (the one nearest the part's end on a tie) gives its level as the mean of
// the samples in it, or, without a clear mode, the part's end.
template <typename Sample>
Levels HistogramLevels(std::span<const Sample> x, std::optional<std::size_t> skip, double low,
                       double high, double mean) {
  const double values = high - low + 1;  // whole counts: how many values the samples can take
  const int bins = static_cast<int>(std::min<double>(kMostBins, std::floor(values)));
  const double width = values / bins;
  const auto binOf = [&](double v) {
    return std::min(bins - 1, static_cast<int>((v - low) / width));
  };
  std::vector<std::int64_t> lowerCount(static_cast<std::size_t>(bins)), upperCount(lowerCount);
  // Sums of whole counts are exact in a double for any record the card or a file gives.
  std::vector<double> lowerSum(lowerCount.size()), upperSum(lowerCount.size());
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
  const auto level = [&](const std::vector<std::int64_t>& count, const std::vector<double>& sum,
                         std::int64_t total, int first, int last, bool lowerPart, double end) {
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

// The period the rising crossings repeat with, when most spacings (kLeastEvenShare) lie within
// kMostPeriodJitter of their median, plus kQuantisationSamples for crossings put on the sample
// grid. A glitch adds a crossing that splits one period in two uneven spacings, a jump of the
// phase makes one period longer or shorter: the period and the duty cycle leave them out.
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
  const double tolerance = kMostPeriodJitter * median + kQuantisationSamples;
  Period period;
  period.even.reserve(spacings.size());
  std::size_t even = 0;
  double evenSpan = 0;
  for (const double spacing : spacings) {
    period.even.push_back(std::fabs(spacing - median) <= tolerance);
    if (period.even.back()) {
      ++even;
      evenSpan += spacing;
    }
  }
  if (static_cast<double>(even) < kLeastEvenShare * static_cast<double>(spacings.size())) {
    return std::nullopt;
  }
  // The median of spacings on the sample grid is off by up to a sample; their mean is not. A run
  // of even spacings adds up to the span between its ends, so the mean is the crossings' count
  // over their span, less whatever a glitch or a jump of the phase put between the runs.
  period.samples = evenSpan / static_cast<double>(even);
  period.periods = static_cast<int>(even);
  return period;
}

// Whole counts (a record) or counts with fractions (an average), each read as it is stored.
template <typename Sample>
ChannelMeasurements MeasureSamples(std::span<const Sample> samples, double sampleRateHz,
                                   std::optional<std::size_t> marker) {
  ChannelMeasurements m;
  if (marker && *marker >= samples.size()) marker.reset();
  if (samples.empty() || (marker && samples.size() == 1)) return m;
  // The marker's place bridged by its neighbours, for the times.
  std::vector<Sample> bridged;
  if (marker) {
    bridged.assign(samples.begin(), samples.end());
    const std::size_t k = *marker;
    const double before = k > 0 ? bridged[k - 1] : bridged[k + 1];
    const double after = k + 1 < bridged.size() ? bridged[k + 1] : bridged[k - 1];
    if constexpr (std::is_integral_v<Sample>) {
      bridged[k] = static_cast<Sample>(std::lround((before + after) / 2));
    } else {
      bridged[k] = (before + after) / 2;
    }
    samples = bridged;
  }
  // Whole counts summed as integers, exact however long the record (and a short dependency
  // chain: this loop sets the pace).
  using Sum = std::conditional_t<std::is_integral_v<Sample>, std::int64_t, double>;
  Sum sum = 0, sumOfSquares = 0;
  const std::size_t first = marker == std::size_t{0} ? 1 : 0;
  Sample low = samples[first], high = samples[first];
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i == marker) continue;
    const Sample v = samples[i];
    sum += v;
    sumOfSquares += static_cast<Sum>(v) * v;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  const auto n = static_cast<long double>(samples.size() - (marker ? 1 : 0));
  m.minimum = low;
  m.maximum = high;
  m.mean = static_cast<double>(sum / n);
  m.rms = static_cast<double>(std::sqrt(sumOfSquares / n));
  const long double spread =
      n * sumOfSquares - static_cast<long double>(sum) * static_cast<long double>(sum);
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
  // slower than the period is no edge of it, and crossings that do not repeat are noise, whose
  // "edges" are none. A single edge or pulse has no period to repeat and keeps its edges.
  const bool repeats = crossings.rising.size() < 2 || periodSamples.has_value();
  if (!m.clipped && known && repeats) {
    const auto edge = [&](EdgeTimer& timer, bool& belowResolution) -> std::optional<double> {
      auto time = timer.Median();
      if (!time || (periodSamples && *time > *periodSamples)) return std::nullopt;
      // Interpolation reads a faster edge slow: only the bound is known.
      if (*time < kEdgeResolutionSamples) {
        belowResolution = true;
        time = kEdgeResolutionSamples;
      }
      return *time * secondsPerSample;
    };
    m.riseTime = edge(rise, m.riseBelowResolution);
    m.fallTime = edge(fall, m.fallBelowResolution);
  }
  return m;
}

}  // namespace

ChannelMeasurements Measure(std::span<const std::int32_t> samples, double sampleRateHz,
                            std::optional<std::size_t> marker) {
  return MeasureSamples(samples, sampleRateHz, marker);
}

ChannelMeasurements Measure(std::span<const double> samples, double sampleRateHz,
                            std::optional<std::size_t> marker) {
  return MeasureSamples(samples, sampleRateHz, marker);
}

}  // namespace measurements
