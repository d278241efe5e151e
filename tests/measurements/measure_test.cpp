// The measurements of synthetic records with known answers, at rates of the card's rate table.
#include "measurements/measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "card/control_word.h"

namespace {

using measurements::ChannelMeasurements;

std::vector<std::int32_t> Record(std::size_t n, const std::function<double(std::size_t)>& f) {
  std::vector<std::int32_t> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = std::round(f(i));
    x[i] = static_cast<std::int32_t>(std::clamp(v, -2047.0, 2048.0));  // the converter's range
  }
  return x;
}

double Sine(std::size_t i, double amplitude, double periodSamples) {
  return amplitude * std::sin(2 * std::numbers::pi * static_cast<double>(i) / periodSamples);
}

// The unit step response of a second-order system with `damping` below 1 and natural
// frequency `omega` (per sample), `t` samples after the step.
double Step(double damping, double omega, double t) {
  const double root = std::sqrt(1 - damping * damping);
  return 1 - std::exp(-damping * omega * t) *
                 (std::cos(omega * root * t) + damping / root * std::sin(omega * root * t));
}

// Its true 10-90 % rise time in samples, found on a fine grid.
double StepRiseSamples(double damping, double omega) {
  double t10 = -1;
  for (double t = 0;; t += 1e-4) {
    const double y = Step(damping, omega, t);
    if (t10 < 0 && y >= 0.1) t10 = t;
    if (y >= 0.9) return t - t10;
  }
}

// A square of +-1000 of `periodSamples` samples, high for the first half of each period from
// `phase` (a share of the period) on, whose linear edges take `riseSamples` from 10 % to 90 %
// (0: a jump between two samples), with Gaussian noise of `sigma` counts.
std::vector<std::int32_t> Square(std::size_t n, double periodSamples, double riseSamples,
                                 double phase, double sigma, std::mt19937& random) {
  std::normal_distribution<double> noise(0, 1);
  const double ramp = riseSamples / 0.8, half = periodSamples / 2;  // the edge from 0 to 100 %
  return Record(n, [&](auto i) {
    const double t = std::fmod(static_cast<double>(i) + phase * periodSamples, periodSamples);
    // Signed distance from the nearest edge, into the high half.
    const double inside = t < half ? std::min(t, half - t) : -std::min(t - half, periodSamples - t);
    const double high = ramp == 0 ? (t < half ? 1 : 0) : std::clamp(0.5 + inside / ramp, 0.0, 1.0);
    return -1000 + 2000 * high + (sigma > 0 ? sigma * noise(random) : 0);
  });
}

// The mean, RMS and AC RMS of the samples themselves: what the measurements must give exactly
// (to a part in 1e9) for a record whose levels depend on where its periods are cut.
struct Levels {
  double mean = 0, rms = 0, acRms = 0;
};
Levels LevelsOf(const std::vector<std::int32_t>& x) {
  double sum = 0, squares = 0;
  for (const std::int32_t v : x) {
    sum += v;
    squares += static_cast<double>(v) * v;
  }
  const double n = static_cast<double>(x.size());
  Levels levels{sum / n, std::sqrt(squares / n), 0};
  double deviations = 0;
  for (const std::int32_t v : x) deviations += (v - levels.mean) * (v - levels.mean);
  levels.acRms = std::sqrt(deviations / n);
  return levels;
}

// An expected value with its tolerance; nullopt: must not be measurable; kAny: not checked.
struct Expect {
  std::optional<double> value;
  double tolerance = 0;
  bool any = false;
};
constexpr Expect kNot{std::nullopt};
constexpr Expect kAny{std::nullopt, 0, true};

void Check(const char* what, const std::optional<double>& got, const Expect& want) {
  if (want.any) return;
  if (!want.value) {
    EXPECT_FALSE(got.has_value()) << what << " = " << got.value_or(0)
                                  << ", not measurable expected";
    return;
  }
  ASSERT_TRUE(got.has_value()) << what << " not measured";
  EXPECT_NEAR(*got, *want.value, want.tolerance) << what;
}

struct RecordCase {
  const char* name;
  int rateCode;  // the card's rate table
  std::vector<std::int32_t> samples;
  Expect peakToPeak, mean, rms, acRms, frequency, dutyCycle, riseTime, fallTime;
  int periods;
  bool clipped;
  bool edgesBelowResolution;  // both edges faster than the samples resolve
};

void PrintTo(const RecordCase& c, std::ostream* out) {
  *out << c.name;
}

class MeasureTest : public testing::TestWithParam<RecordCase> {};

TEST_P(MeasureTest, GivesTheKnownAnswers) {
  const RecordCase& c = GetParam();
  const double rate = card::SampleRateHz(c.rateCode);
  const ChannelMeasurements m = measurements::Measure(c.samples, rate);
  Check("peak-to-peak", m.peakToPeak, c.peakToPeak);
  Check("mean", m.mean, c.mean);
  Check("rms", m.rms, c.rms);
  Check("ac rms", m.acRms, c.acRms);
  Check("frequency", m.frequency, c.frequency);
  if (c.frequency.value) {
    Check("period", m.period,
          {1 / *c.frequency.value, c.frequency.tolerance / std::pow(*c.frequency.value, 2) * 1.01});
  } else {
    Check("period", m.period, kNot);
  }
  Check("duty cycle", m.dutyCycle, c.dutyCycle);
  Check("rise time", m.riseTime, c.riseTime);
  Check("fall time", m.fallTime, c.fallTime);
  EXPECT_EQ(m.riseBelowResolution, c.edgesBelowResolution);
  EXPECT_EQ(m.fallBelowResolution, c.edgesBelowResolution);
  EXPECT_EQ(m.periods, c.periods);
  EXPECT_EQ(m.clipped, c.clipped);
  ASSERT_TRUE(m.minimum && m.maximum);
  EXPECT_EQ(*m.minimum, *std::min_element(c.samples.begin(), c.samples.end()));
  EXPECT_EQ(*m.maximum, *std::max_element(c.samples.begin(), c.samples.end()));
}

// Rate codes: 0 50 MHz, 2 12.5 MHz, 4 1 MHz, 6 50 kHz, 7 1 kHz.
std::vector<RecordCase> Cases() {
  // A sine of amplitude A: RMS A/sqrt(2); 10-90 % of its swing takes asin(0.8)/pi of a period.
  const double riseShare = std::asin(0.8) / std::numbers::pi;
  std::vector<RecordCase> cases;
  for (const int rateCode : {0, 4, 7}) {
    const double rate = card::SampleRateHz(rateCode);
    const double period = 1024;  // samples: 32 whole periods in the record
    cases.push_back({"Sine",
                     rateCode,
                     Record(32768, [&](auto i) { return Sine(i, 1500, period); }),
                     {3000, 1},
                     {0, 0.5},
                     {1500 / std::sqrt(2.0), 0.5},
                     {1500 / std::sqrt(2.0), 0.5},
                     {rate / period, rate / period * 1e-5},
                     {50, 0.1},
                     {riseShare * period / rate, 0.005 * period / rate},
                     {riseShare * period / rate, 0.005 * period / rate},
                     30,  // whole periods between the first and last rising crossing
                     false,
                     false});
  }
  std::mt19937 noise(7);
  std::uniform_real_distribution<double> jitter(-60, 60);  // 4 % of the amplitude
  cases.push_back({"NoisySine",
                   6,
                   Record(32768, [&](auto i) { return Sine(i, 1500, 512) + jitter(noise); }),
                   {3120, 60},
                   {0, 2},
                   {1060.7, 5},
                   {1060.7, 5},
                   {50e3 / 512, 50e3 / 512 * 1e-3},
                   {50, 1},
                   {riseShare * 512 / 50e3, 0.03 * 512 / 50e3},
                   {riseShare * 512 / 50e3, 0.03 * 512 / 50e3},
                   62,
                   false,
                   false});
  for (const double duty : {25.0, 50.0}) {
    // Ten periods of a square of +-1000, 400 samples each at 1 MHz, starting high: its edges
    // jump in one sample, faster than the samples resolve, so only the bound is given.
    const double highShare = duty / 100;
    cases.push_back(
        {duty == 25 ? "Square25" : "Square50",
         4,
         Record(4000,
                [&](auto i) { return std::fmod(i + 0.5, 400.0) < 400 * highShare ? 1000 : -1000; }),
         {2000, 0},
         {2000 * highShare - 1000, 1e-9},
         {1000, 0.01},
         {2000 * std::sqrt(highShare * (1 - highShare)), 1e-6},
         {1e6 / 400, 1e-6},
         {duty, 0.01},
         {measurements::kEdgeResolutionSamples / 1e6, 1e-15},
         {measurements::kEdgeResolutionSamples / 1e6, 1e-15},
         8,
         false,
         true});
  }
  cases.push_back({"Dc",
                   7,
                   Record(512, [](auto) { return 321; }),
                   {0, 0},
                   {321, 0},
                   {321, 0},
                   {0, 0},
                   kNot,
                   kNot,
                   kNot,
                   kNot,
                   0,
                   false,
                   false});
  // One ramp from -1000 to 1000 over 1024 samples at 50 kHz: one rising edge, no period.
  cases.push_back({"Ramp",
                   6,
                   Record(1024, [](auto i) { return -1000 + 2000.0 * i / 1023; }),
                   {2000, 0},
                   {0, 0.6},
                   {577.6, 1},
                   {577.6, 1},
                   kNot,
                   kNot,
                   {0.8 * 1023 / 50e3, 2 / 50e3},
                   kNot,
                   0,
                   false,
                   false});
  // A sine twice the converter's range: clipped; no amplitude, so no peak-to-peak nor edges, but
  // its crossings still give the frequency.
  const auto clipped = Record(8192, [](auto i) { return Sine(i, 4000, 512); });
  const Levels clippedLevels = LevelsOf(clipped);  // RMS 1804.3: the clipped tops count
  cases.push_back({"ClippedSine",
                   7,
                   clipped,
                   kNot,
                   {clippedLevels.mean, 1e-9},
                   {clippedLevels.rms, 1e-9 * clippedLevels.rms},
                   {clippedLevels.acRms, 1e-9 * clippedLevels.acRms},
                   {1e3 / 512, 1e-4},
                   {50, 0.2},
                   kNot,
                   kNot,
                   14,
                   true,
                   false});
  // One and a half periods: one rising crossing, so no frequency; its edges are whole.
  const auto partial = Record(1536, [](auto i) { return Sine(i, 1000, 1024); });
  const Levels partialLevels = LevelsOf(partial);  // mean 212.2, RMS 707.1, AC RMS 674.5
  cases.push_back({"FewerThanTwoPeriods",
                   7,
                   partial,
                   {2000, 1},
                   {partialLevels.mean, 1e-9 * partialLevels.mean},
                   {partialLevels.rms, 1e-9 * partialLevels.rms},
                   {partialLevels.acRms, 1e-9 * partialLevels.acRms},
                   kNot,
                   kNot,
                   {riseShare * 1024 / 1e3, 0.005},
                   {riseShare * 1024 / 1e3, 0.005},
                   0,
                   false,
                   false});
  // Pulses through a second-order system (damping 0.3: 37 % overshoot; 0.6: 9.5 %), base -800
  // and top 800, 1 MHz, 2000-sample periods high for half of each: the overshoot and ringing
  // move neither the 10/90 % levels nor the mid level, so the edges take the step's own time.
  for (const double damping : {0.3, 0.6}) {
    const double omega = 2 * std::numbers::pi / 60;  // natural frequency, per sample
    const double riseSamples = StepRiseSamples(damping, omega);
    cases.push_back({damping < 0.5 ? "Overshoot37" : "Overshoot9",
                     4,
                     Record(16000,
                            [&](auto i) {
                              const double t = std::fmod(static_cast<double>(i), 2000.0);
                              const double settled = t < 1000 ? -800.0 : 800.0;
                              const double from = -settled;
                              return from + (settled - from) *
                                                Step(damping, omega, t < 1000 ? t : t - 1000);
                            }),
                     kAny,  // peak-to-peak: the overshoot's, not checked here
                     {0, 1},
                     kAny,
                     kAny,
                     {1e6 / 2000, 1e-3},
                     {50, 0.1},
                     {riseSamples / 1e6, 0.01 * riseSamples / 1e6},
                     {riseSamples / 1e6, 0.01 * riseSamples / 1e6},
                     7,
                     false,
                     false});
  }
  // One glitch sample on a sine: the frequency, duty cycle and edges are the sine's, taken over
  // the 29 periods the glitch does not split.
  cases.push_back(
      {"SineWithAGlitch",
       4,
       Record(32768, [&](auto i) { return Sine(i, 500, 1024) + (i == 10000 ? 1500 : 0); }),
       kAny,
       kAny,
       kAny,
       kAny,
       {1e6 / 1024, 1e-4},
       {50, 0.2},
       {riseShare * 1024 / 1e6, 0.005 * 1024 / 1e6},
       {riseShare * 1024 / 1e6, 0.005 * 1024 / 1e6},
       29,
       false,
       false});
  // Converter noise alone (sigma 3 counts): no frequency, duty cycle or edges are made up.
  std::mt19937 seed(11);
  std::normal_distribution<double> gauss(0, 3);
  cases.push_back({"NoiseAlone",
                   4,
                   Record(32768, [&](auto) { return gauss(seed); }),
                   kAny,
                   {0, 0.1},
                   {3, 0.1},
                   {3, 0.1},
                   kNot,
                   kNot,
                   kNot,
                   kNot,
                   0,
                   false,
                   false});
  // Wide noise (sigma 300 counts) is not flat, but its crossings do not repeat: no frequency,
  // and no edges.
  std::normal_distribution<double> wide(0, 300);
  cases.push_back({"WideNoise",
                   4,
                   Record(32768, [&](auto) { return wide(seed); }),
                   kAny,
                   {0, 5},
                   {300, 5},
                   {300, 5},
                   kNot,
                   kNot,
                   kNot,
                   kNot,
                   0,
                   false,
                   false});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Records, MeasureTest, testing::ValuesIn(Cases()), [](const auto& info) {
  return std::string(info.param.name) + "At" + std::to_string(info.param.rateCode);
});

TEST(MeasureEmptyTest, NoSamplesMeasureNothing) {
  const ChannelMeasurements m = measurements::Measure(std::span<const std::int32_t>{}, 1e3);
  EXPECT_FALSE(m.minimum || m.maximum || m.mean || m.rms || m.frequency);
}

// Neither the duty cycle nor the count of periods needs the rate; every time does.
TEST(MeasureUnknownRateTest, GivesWhatNeedsNoRate) {
  const auto square =
      Record(4000, [](auto i) { return std::fmod(i + 0.5, 400.0) < 100 ? 1000 : -1000; });
  const ChannelMeasurements m = measurements::Measure(square, 0);
  Check("duty cycle", m.dutyCycle, {25, 0.01});
  EXPECT_EQ(m.periods, 8);
  Check("frequency", m.frequency, kNot);
  Check("period", m.period, kNot);
  Check("rise time", m.riseTime, kNot);
  Check("fall time", m.fallTime, kNot);
}

// The card's trigger marker (a full-scale sample on channel 1) is no measurement: left out, the
// sine reads as the sine.
TEST(MeasureMarkerTest, TheTriggerMarkerIsLeftOut) {
  auto sine = Record(32768, [](auto i) { return Sine(i, 1500, 1024); });
  const std::size_t marker = 20000;
  sine[marker] = measurements::kHighestCount;
  const ChannelMeasurements marked = measurements::Measure(sine, 1e6);
  EXPECT_TRUE(marked.clipped);  // read as a sample, the marker clips the channel
  const ChannelMeasurements m = measurements::Measure(sine, 1e6, marker);
  EXPECT_FALSE(m.clipped);
  EXPECT_EQ(*m.maximum, 1500);
  Check("peak-to-peak", m.peakToPeak, {3000, 0});
  Check("rms", m.rms, {1500 / std::sqrt(2.0), 0.5});
  Check("duty cycle", m.dutyCycle, {50, 0.1});
  Check("rise time", m.riseTime, {std::asin(0.8) / std::numbers::pi * 1024 / 1e6, 5e-6});
  // A marker at either end of the record is left out too.
  for (const std::size_t end : {std::size_t{0}, sine.size() - 1}) {
    auto copy = Record(32768, [](auto i) { return Sine(i, 1500, 1024); });
    copy[end] = measurements::kHighestCount;
    EXPECT_FALSE(measurements::Measure(copy, 1e6, end).clipped) << end;
  }
}

// An average of records has fractions of a count: measured as they are, not rounded. A
// trapezoid a few counts high (a small signal averaged out of the noise): its levels within a
// hundredth of a count (the histogram's modal bin, a count wide, holds a few edge samples too),
// its edges within a twentieth of a sample; rounded to whole counts, each would move by more.
TEST(MeasureFractionsTest, CountsWithFractionsAreMeasuredAsTheyAre) {
  constexpr double kBase = -10.25, kTop = 25.5;  // 35.75 counts apart
  constexpr std::size_t kPeriod = 1000, kEdge = 50;
  std::vector<double> x(20 * kPeriod);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::size_t t = i % kPeriod;
    const double up = t < kEdge         ? double(t) / kEdge
                      : t < 500         ? 1
                      : t < 500 + kEdge ? 1 - double(t - 500) / kEdge
                                        : 0;
    x[i] = kBase + up * (kTop - kBase);
  }
  const ChannelMeasurements m = measurements::Measure(x, 1e6);
  Check("base", m.base, {kBase, 0.01});
  Check("top", m.top, {kTop, 0.01});
  Check("minimum", m.minimum, {kBase, 0});
  Check("maximum", m.maximum, {kTop, 0});
  Check("rise time", m.riseTime, {0.8 * kEdge / 1e6, 0.05 / 1e6});
  Check("fall time", m.fallTime, {0.8 * kEdge / 1e6, 0.05 / 1e6});
  Check("duty cycle", m.dutyCycle, {50, 0.01});
  Check("frequency", m.frequency, {1e6 / kPeriod, 1e-6});
  // A record of whole counts reads the same through either entry.
  const auto sine = Record(8192, [](auto i) { return Sine(i, 1500, 512); });
  const ChannelMeasurements whole = measurements::Measure(sine, 1e6);
  const ChannelMeasurements asValues =
      measurements::Measure(std::vector<double>(sine.begin(), sine.end()), 1e6);
  EXPECT_EQ(whole.rms, asValues.rms);
  EXPECT_EQ(whole.top, asValues.top);
  EXPECT_EQ(whole.riseTime, asValues.riseTime);
  EXPECT_EQ(whole.frequency, asValues.frequency);
}

// Squares over a seeded sweep of periods from 2.5 to 400 samples, with edges that jump between
// samples (their crossings on the sample grid, spacings of 6 and 7 for a period of 6.55) or
// sloped, clean or with a few counts of noise: each reads its own frequency, to 1e-4, or 1e-5
// where the crossings are exact (a clean slope of two samples and more on each side of the mid
// level) over a hundred periods and more. Both entries read the same.
TEST(MeasureFrequencyTest, SquaresReadTheirOwnFrequency) {
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> logPeriod(std::log(2.5), std::log(400.0)), share(0, 1);
  constexpr std::size_t kLength = 32768;
  const double rate = card::SampleRateHz(4);
  for (int k = 0; k < 60; ++k) {
    const double period = std::exp(logPeriod(random)), phase = share(random);
    for (const bool sloped : {false, true}) {
      for (const double sigma : {0.0, 3.0}) {
        const double rise = sloped ? 0.2 * period : 0;
        const auto x = Square(kLength, period, rise, phase, sigma, random);
        const ChannelMeasurements m = measurements::Measure(x, rate);
        SCOPED_TRACE(testing::Message() << "period " << period << " samples, "
                                        << (sloped ? "sloped" : "jumping") << ", noise " << sigma);
        const double truth = rate / period;
        const double wholePeriods = static_cast<double>(kLength) / period;
        const bool exact = sloped && sigma == 0 && rise / 0.8 / 2 >= 2 && wholePeriods >= 100;
        const double tolerance = exact ? 1e-5 : 1e-4;
        ASSERT_TRUE(m.frequency && m.period && m.dutyCycle);
        EXPECT_NEAR(*m.frequency / truth, 1, tolerance);
        EXPECT_NEAR(*m.period * truth, 1, tolerance);
        // Between the first and the last rising crossing: fewer than the record holds, by at most
        // the periods before the first and after the last.
        EXPECT_LE(m.periods, wholePeriods);
        EXPECT_GE(m.periods, wholePeriods - 3);
        // Each crossing is on the sample grid at worst: the high half within a sample.
        EXPECT_NEAR(*m.dutyCycle, 50, 100 / period);
        const ChannelMeasurements asValues =
            measurements::Measure(std::vector<double>(x.begin(), x.end()), rate);
        EXPECT_EQ(m.frequency, asValues.frequency);
        EXPECT_EQ(m.dutyCycle, asValues.dutyCycle);
        EXPECT_EQ(m.periods, asValues.periods);
        EXPECT_EQ(m.riseTime, asValues.riseTime);
        EXPECT_EQ(m.fallTime, asValues.fallTime);
        EXPECT_EQ(m.riseBelowResolution, asValues.riseBelowResolution);
      }
    }
  }
}

// A sine whose phase jumps once (a playback started again at the trigger): the period the
// crossings repeat with is the sine's, whichever way the phase jumps by more than the spacings'
// jitter (a tenth of a period and a sample; a smaller jump is read as jitter).
TEST(MeasureFrequencyTest, AJumpOfThePhaseLeavesTheFrequency) {
  for (const double jump : {0.15, 0.33, 0.5, 0.8}) {
    const auto x = Record(1024, [&](std::size_t i) {
      const double phase = static_cast<double>(i) / 48 + (i >= 500 ? jump : 0);
      return 1500 * std::sin(2 * std::numbers::pi * phase);
    });
    const auto m = measurements::Measure(x, 48000);
    ASSERT_TRUE(m.frequency) << jump;
    EXPECT_NEAR(*m.frequency, 1000, 1000 * 2e-3) << jump;
  }
}

// Gaussian noise over a seeded sweep from 2 to 500 counts RMS: its crossings do not repeat, so
// it has no frequency, and no edges either, however wide.
TEST(MeasureNoiseTest, NoiseHasNeitherFrequencyNorEdges) {
  std::mt19937 random(31);
  std::uniform_real_distribution<double> logSigma(std::log(2.0), std::log(500.0));
  for (int k = 0; k < 40; ++k) {
    const double sigma = std::exp(logSigma(random));
    std::normal_distribution<double> noise(0, sigma);
    const auto x = Record(32768, [&](auto) { return noise(random); });
    const ChannelMeasurements m = measurements::Measure(x, 1e6);
    SCOPED_TRACE(testing::Message() << "sigma " << sigma);
    ASSERT_TRUE(m.top && m.base);
    // Wide noise is no flat signal: its crossings were looked at.
    if (sigma > 150) {
      EXPECT_GE(*m.top - *m.base, measurements::kFlatBelow);
    }
    EXPECT_FALSE(m.frequency);
    EXPECT_FALSE(m.dutyCycle);
    EXPECT_FALSE(m.riseTime);
    EXPECT_FALSE(m.fallTime);
  }
}

// Linear edges from 0.2 to 6 samples (10-90 %) on a square of 100.37 samples, whose edges fall at
// every phase between samples: an edge the samples resolve reads its own time within 5 %; a faster
// one gives the bound, flagged, and is truly faster than it.
TEST(MeasureEdgeTest, EdgesFasterThanTheSamplesResolveGiveTheirBound) {
  std::mt19937 random(5);
  const double rate = card::SampleRateHz(2);
  const double bound = measurements::kEdgeResolutionSamples / rate;
  for (int k = 1; k <= 30; ++k) {
    const double rise = 0.2 * k;  // samples
    const ChannelMeasurements m =
        measurements::Measure(Square(32768, 100.37, rise, 0.3, 0, random), rate);
    for (const auto& [time, below] : {std::pair{m.riseTime, m.riseBelowResolution},
                                      std::pair{m.fallTime, m.fallBelowResolution}}) {
      SCOPED_TRACE(testing::Message() << "edge of " << rise << " samples");
      ASSERT_TRUE(time);
      if (below) {
        EXPECT_DOUBLE_EQ(*time, bound);
        EXPECT_LT(rise, measurements::kEdgeResolutionSamples);
      } else {
        EXPECT_NEAR(*time * rate / rise, 1, 0.05);
      }
      if (rise >= measurements::kEdgeResolutionSamples) {
        EXPECT_FALSE(below);
      }
    }
  }
}

}  // namespace
