// Traces that are not an input, on records whose true values are known.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>

#include "card/simulated/simulated_inputs.h"
#include "formats/record_file.h"
#include "tests/support/temp_dir.h"
#include "traces/math_trace.h"
#include "traces/record_average.h"
#include "traces/reference_traces.h"
#include "traces/xy_trace.h"

namespace {

using traces::AverageMode;
using traces::RecordAverage;

constexpr std::int64_t kSampleNs = 1'000'000;  // 1 kHz
constexpr std::size_t kSamples = 1000;         // ten periods of the simulated 10 Hz sine

// A record of the simulated card's channel 1 (its 10 Hz sine with the converter's noise),
// triggered at the start of the sine's `period`-th period, in counts.
std::vector<std::int32_t> SimulatedRecord(std::int64_t period) {
  const card::SimulatedInputs inputs(7);
  std::vector<std::int32_t> x(kSamples);
  const std::int64_t start = period * card::SimulatedInputs::kSinePeriodNs;
  for (std::size_t i = 0; i < kSamples; ++i) {
    x[i] = inputs.At(start + static_cast<std::int64_t>(i) * kSampleNs, true).channel1 - 2047;
  }
  return x;
}

// The sine itself, as the converter rounds it: the records differ from it by their noise alone.
double QuantisedSine(std::size_t i) {
  return std::round(card::SimulatedInputs::kSineAmplitude *
                    std::sin(2 * std::numbers::pi * static_cast<double>(i) / 100));
}

double NoiseRms(std::span<const double> x) {
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) sum += std::pow(x[i] - QuantisedSine(i), 2);
  return std::sqrt(sum / static_cast<double>(x.size()));
}

double SineAmplitude(std::span<const double> x) {
  double in = 0, quadrature = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double phase = 2 * std::numbers::pi * static_cast<double>(i) / 100;
    in += x[i] * std::sin(phase);
    quadrature += x[i] * std::cos(phase);
  }
  return 2 * std::hypot(in, quadrature) / static_cast<double>(x.size());
}

std::vector<double> AsDouble(const std::vector<std::int32_t>& x) {
  return {x.begin(), x.end()};
}

// The simulated card's noise (a few counts rms) falls as 1/sqrt(N) in a linear average of N
// triggered records, and as 1/sqrt(2N - 1) in an exponential one of weight 1/N once settled; the
// sine keeps its amplitude.
TEST(RecordAverageTest, LowersTheNoiseAndKeepsTheSignal) {
  const double single = NoiseRms(AsDouble(SimulatedRecord(0)));
  EXPECT_GT(single, 1.5);  // a few counts, as a real 12-bit card has
  EXPECT_LT(single, 4);
  struct Case {
    AverageMode mode;
    int records;
    int added;
    double reduction;
  };
  for (const Case c :
       {Case{AverageMode::Linear, 4, 4, 1 / 2.0}, Case{AverageMode::Linear, 16, 16, 1 / 4.0},
        Case{AverageMode::Linear, 64, 200, 1 / 8.0},
        Case{AverageMode::Exponential, 16, 400, 1 / std::sqrt(31.0)}}) {
    RecordAverage average;
    average.Set(c.mode, c.records);
    for (int r = 0; r < c.added; ++r) {
      const auto record = SimulatedRecord(r);
      average.Add(record, record, "1kHz");
    }
    EXPECT_EQ(average.Count(), c.mode == AverageMode::Linear ? c.records : c.added);
    const auto& values = average.Values()[0];
    EXPECT_NEAR(NoiseRms(values) / single, c.reduction, 0.1 * c.reduction)
        << c.records << " records";
    EXPECT_NEAR(SineAmplitude(values) / card::SimulatedInputs::kSineAmplitude, 1, 0.005);
  }
}

// The linear average holds exactly the last N records: the oldest leaves as a new one comes.
TEST(RecordAverageTest, TheLinearAverageIsTheMeanOfTheLastNRecords) {
  RecordAverage average;
  average.Set(AverageMode::Linear, 3);
  for (const std::int32_t value : {10, 20, 30, 41, -7}) {
    const std::vector<std::int32_t> record(5, value);
    average.Add(record, std::vector<std::int32_t>(5, 2 * value), "a");
  }
  EXPECT_EQ(average.Count(), 3);
  EXPECT_DOUBLE_EQ(average.Values()[0][4], (30 + 41 - 7) / 3.0);  // not rounded to a count
  EXPECT_DOUBLE_EQ(average.Values()[1][0], 2 * (30 + 41 - 7) / 3.0);
}

// Records no longer alike (another rate, length, range or trigger: another key), another mode
// or count, start again.
TEST(RecordAverageTest, StartsAgainWhenTheRecordsAreNoLongerAlike) {
  RecordAverage average;
  average.Set(AverageMode::Linear, 8);
  const std::vector<std::int32_t> a(10, 100), b(10, 200), shorter(5, 300);
  average.Add(a, a, "1kHz");
  average.Add(a, a, "1kHz");
  EXPECT_EQ(average.Count(), 2);
  average.Add(b, b, "50kHz");
  EXPECT_EQ(average.Count(), 1);
  EXPECT_DOUBLE_EQ(average.Values()[0][0], 200);
  average.Add(shorter, shorter, "50kHz");
  EXPECT_EQ(average.Count(), 1);
  EXPECT_EQ(average.Values()[0].size(), 5u);
  average.Set(AverageMode::Exponential, 8);
  EXPECT_EQ(average.Count(), 0);
  average.Set(AverageMode::Exponential, 1000);
  EXPECT_EQ(average.Records(), RecordAverage::kMost);
}

TEST(MathTraceTest, TheOperationsInTheirUnits) {
  const std::vector<double> inp1{100, -200, 2048}, inp2{50, 50, -2047};
  const measurements::ValueUnit volts{0.005, measurements::Unit::Volts};
  const measurements::ValueUnit coarse{0.01, measurements::Unit::Volts};
  const measurements::ValueUnit counts{};

  // INP1 - INP1 is exactly zero, whatever the values.
  for (const auto& unit : {volts, counts}) {
    const auto self = traces::MathOf(traces::MathOperation::Difference, inp1, inp1, unit, unit);
    for (const double v : self.values) EXPECT_EQ(v, 0.0);
  }
  const auto difference =
      traces::MathOf(traces::MathOperation::Difference, inp1, inp2, volts, coarse);
  EXPECT_TRUE(difference.volts);
  EXPECT_EQ(difference.UnitText(), "V");
  EXPECT_DOUBLE_EQ(difference.values[0], 0.5 - 0.5);
  EXPECT_DOUBLE_EQ(difference.values[2], 2048 * 0.005 + 2047 * 0.01);
  const auto sum = traces::MathOf(traces::MathOperation::Sum, inp1, inp2, counts, counts);
  EXPECT_EQ(sum.UnitText(), "counts");
  EXPECT_DOUBLE_EQ(sum.values[1], -150);
  const auto product = traces::MathOf(traces::MathOperation::Product, inp1, inp2, volts, volts);
  EXPECT_EQ(product.UnitText(), "V^2");
  EXPECT_DOUBLE_EQ(product.values[0], 0.5 * 0.25);
  // One channel calibrated and the other not: both in counts.
  const auto mixed = traces::MathOf(traces::MathOperation::Product, inp1, inp2, volts, counts);
  EXPECT_EQ(mixed.UnitText(), "counts^2");
  EXPECT_DOUBLE_EQ(mixed.values[1], -10000);
}

// INP2 - INP1 is INP1 - INP2 negated; a channel's AC part is that channel less its mean, in that
// channel's own unit whatever the other's, with a mean of zero.
TEST(MathTraceTest, TheReversedDifferenceAndTheAcParts) {
  const std::vector<double> inp1{100, -200, 2048, 7}, inp2{50, 50, -2047, 3};
  const measurements::ValueUnit volts{0.005, measurements::Unit::Volts};
  const measurements::ValueUnit counts{};
  const auto forward = traces::MathOf(traces::MathOperation::Difference, inp1, inp2, volts, volts);
  const auto reverse =
      traces::MathOf(traces::MathOperation::ReverseDifference, inp1, inp2, volts, volts);
  EXPECT_EQ(std::string(traces::NameOf(reverse.operation)), "INP2 - INP1");
  ASSERT_EQ(reverse.values.size(), forward.values.size());
  for (std::size_t i = 0; i < forward.values.size(); ++i) {
    EXPECT_EQ(reverse.values[i], -forward.values[i]);
  }

  struct AcCase {
    traces::MathOperation operation;
    const std::vector<double>& channel;
    measurements::ValueUnit unit1, unit2;
    const char* name;
    const char* unit;
    double perCount;
  };
  const AcCase cases[] = {
      {traces::MathOperation::Inp1Ac, inp1, volts, counts, "INP1 AC", "V", 0.005},
      {traces::MathOperation::Inp1Ac, inp1, counts, volts, "INP1 AC", "counts", 1},
      {traces::MathOperation::Inp2Ac, inp2, counts, volts, "INP2 AC", "V", 0.005},
      {traces::MathOperation::Inp2Ac, inp2, volts, counts, "INP2 AC", "counts", 1},
  };
  for (const AcCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ac = traces::MathOf(c.operation, inp1, inp2, c.unit1, c.unit2);
    EXPECT_EQ(std::string(traces::NameOf(ac.operation)), c.name);
    EXPECT_EQ(ac.UnitText(), c.unit);
    double mean = 0;
    for (const double v : c.channel) mean += v;
    mean /= static_cast<double>(c.channel.size());
    ASSERT_EQ(ac.values.size(), c.channel.size());
    for (std::size_t i = 0; i < ac.values.size(); ++i) {
      EXPECT_NEAR(ac.values[i], (c.channel[i] - mean) * c.perCount, 1e-12);
    }
    EXPECT_NEAR(traces::LevelsOf(ac)->mean, 0, 1e-12);
  }
  // Every operation is found again by its name, as a file's column names it.
  for (const auto operation : traces::kMathOperations) {
    EXPECT_EQ(traces::MathOperationNamed(traces::NameOf(operation)), operation);
  }
}

// A reference read from a record file holds the file's samples exactly, with its rate and units.
TEST(ReferenceTracesTest, AReferenceFromAFileHoldsItsSamples) {
  testing_support::TempDir dir;
  formats::RecordData record;
  for (int i = 0; i < 3000; ++i) {
    record.inp1.push_back(static_cast<std::int32_t>(std::lround(1800 * std::sin(i / 30.0))));
    record.inp2.push_back((i * 37) % 4095 - 2047);
  }
  record.sampleRateHz = 250e3;
  const formats::ChannelUnits volts{measurements::ValueUnit{0.005, measurements::Unit::Volts},
                                    measurements::ValueUnit{0.0025, measurements::Unit::Volts}};
  for (const formats::Format format :
       {formats::Format::Sigrok, formats::Format::CsvComma, formats::Format::Wav}) {
    for (const formats::ChannelUnits& units : {formats::ChannelUnits{}, volts}) {
      const auto file = dir / (std::string("wzorzec") + (units[0].volts() ? "-V" : "") +
                               formats::ExtensionOf(format));
      formats::SaveRecordFile(QString::fromStdString(file.string()), record, units, format);
      std::string problem;
      const auto reference = traces::ReferenceFromFile(file, problem);
      ASSERT_TRUE(reference) << file << ": " << problem;
      EXPECT_EQ(reference->data.inp1, record.inp1) << file;
      EXPECT_EQ(reference->data.inp2, record.inp2) << file;
      EXPECT_EQ(reference->data.sampleRateHz, 250e3) << file;
      EXPECT_EQ(reference->units[1].volts(), units[1].volts()) << file;
      EXPECT_DOUBLE_EQ(reference->units[1].perCount, units[1].perCount) << file;
      EXPECT_EQ(reference->name, file.filename().string());
    }
  }
  std::string problem;
  EXPECT_FALSE(traces::ReferenceFromFile(dir / "brak.sr", problem));
  EXPECT_FALSE(problem.empty());
}

TEST(ReferenceTracesTest, FourAtMostEachNamedAndRemovedOneByOne) {
  traces::ReferenceTraces references;
  for (int i = 0; i < 4; ++i) {
    traces::ReferenceTrace reference;
    reference.name = references.FreeName();
    EXPECT_TRUE(references.Add(reference));
  }
  EXPECT_FALSE(references.Add({}));
  EXPECT_EQ(references.Size(), 4u);
  references.Remove(1);
  EXPECT_EQ(references.All()[1].name, "Wzorzec 3");
  EXPECT_EQ(references.FreeName(), "Wzorzec 2");
  references.SetShown(0, false);
  EXPECT_FALSE(references.All()[0].shown);

  // One taken at 10 kHz on a 50 kHz record: each of its samples five of the record's apart.
  traces::ReferenceTrace slow;
  slow.data.sampleRateHz = 10e3;
  EXPECT_DOUBLE_EQ(traces::PositionOnRecord(slow, 3, 50e3), 15);
  EXPECT_DOUBLE_EQ(traces::PositionOnRecord(slow, 3, 10e3), 3);
  EXPECT_DOUBLE_EQ(traces::PositionOnRecord(slow, 3, 0), 3);
}

// Two sines in quadrature, from the card's counts: a circle.
TEST(XyTraceTest, TwoSinesInQuadratureAreACircle) {
  std::vector<double> x, y;
  for (int i = 0; i < 32768; ++i) {
    const double phase = 2 * std::numbers::pi * i / 1000.0;
    x.push_back(std::round(1500 * std::cos(phase)));
    y.push_back(std::round(1500 * std::sin(phase)));
  }
  const auto pairs = traces::XyPairs(x, y);
  ASSERT_EQ(pairs.size(), 32768u);
  for (const traces::XyPoint& p : pairs) {
    ASSERT_NEAR(std::hypot(p.x, p.y) / 1500, 1, 0.01);
  }
  traces::XyPersistence persistence;
  persistence.SetRecords(3);
  for (int r = 0; r < 5; ++r) persistence.Add(traces::XyPairs({x.data(), std::size_t(r + 1)}, y));
  ASSERT_EQ(persistence.Frames().size(), 3u);
  EXPECT_EQ(persistence.Frames().front().size(), 3u);  // the oldest of the last three
  persistence.SetRecords(1);
  EXPECT_EQ(persistence.Frames().size(), 1u);
  EXPECT_EQ(persistence.Frames().front().size(), 5u);
  persistence.Clear();
  EXPECT_TRUE(persistence.Frames().empty());
}

}  // namespace
