// The spectrum and the converter figures on records whose true values are known.
#include "spectrum/converter_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>

#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"

namespace {

using spectrum::WindowFunction;

constexpr std::size_t kSamples = 32768;
constexpr double kRate = 1e6;
constexpr double kBinHz = kRate / kSamples;

// A record of counts: f(n) rounded, as the converter gives whole counts.
std::vector<std::int32_t> Record(const std::function<double(double)>& f, std::size_t n = kSamples) {
  std::vector<std::int32_t> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = static_cast<std::int32_t>(std::lround(f(static_cast<double>(i))));
  }
  return x;
}

double Sine(double n, double amplitude, double bin, std::size_t samples = kSamples) {
  return amplitude * std::sin(2 * std::numbers::pi * bin * n / static_cast<double>(samples));
}

// What each window promises for a sine anywhere between bins: its level's error in dB and its
// frequency's in bins.
struct Promise {
  WindowFunction window;
  double levelDb;
  double frequencyBins;
};

constexpr Promise kPromises[] = {
    {WindowFunction::Rectangular, 0.005, 0.001}, {WindowFunction::Hann, 0.001, 0.0002},
    {WindowFunction::Hamming, 0.001, 0.0002},    {WindowFunction::BlackmanHarris, 0.001, 0.0002},
    {WindowFunction::FlatTop, 0.001, 0.0002},
};

// A 1 V rms sine (amplitude 1500 counts at sqrt(2)/1500 V a count), centred on a bin and at
// every tenth of a bin off it: each window's level in dBV and frequency within its promise.
TEST(SpectrumTest, ASineReadsItsLevelAndFrequencyWhereverItFalls) {
  spectrum::SpectrumAnalyzer analyzer;
  const double perCount = std::numbers::sqrt2 / 1500;
  for (const Promise& promise : kPromises) {
    double worstLevel = 0, worstFrequency = 0;
    for (int tenth = 0; tenth <= 10; ++tenth) {
      const double bin = 1000.0 + tenth / 10.0;
      const auto x = Record([&](double n) { return Sine(n, 1500, bin); });
      const auto s = analyzer.Of(x, perCount, kRate, promise.window);
      const auto peaks = spectrum::HighestPeaks(s, 1);
      ASSERT_EQ(peaks.size(), 1u);
      worstLevel = std::max(worstLevel, std::fabs(spectrum::DbOf(peaks[0].meanSquare)));
      worstFrequency = std::max(worstFrequency, std::fabs(peaks[0].bin - bin));
      EXPECT_NEAR(peaks[0].frequencyHz, peaks[0].bin * kBinHz, 1e-9);
    }
    EXPECT_LE(worstLevel, promise.levelDb) << spectrum::NameOf(promise.window);
    EXPECT_LE(worstFrequency, promise.frequencyBins) << spectrum::NameOf(promise.window);
  }
}

// The window's response in closed form is the DTFT of the weights the spectrum is taken with,
// summed sample by sample: inside the main lobe, on its side lobes, at whole bins and half bins,
// out to half the rate, on short and long records.
TEST(SpectrumTest, TheWindowsResponseIsItsWeightsTransform) {
  for (const Promise& promise : kPromises) {
    for (const std::size_t n : {16u, 1000u, 4096u}) {
      const auto shape = spectrum::ShapeOf(promise.window, n);
      double sum = 0;
      for (const double w : shape.weights) sum += w;
      const auto half = static_cast<double>(n / 2);
      for (const double offset :
           {0.0, 0.3, -0.5, 1.0, 1.7, -2.5, 4.0, 4.5, 5.25, half - 0.3, half}) {
        std::complex<double> transform = 0;
        for (std::size_t i = 0; i < n; ++i) {
          transform += shape.weights[i] *
                       std::polar(1.0, -2 * std::numbers::pi * offset * static_cast<double>(i) /
                                           static_cast<double>(n));
        }
        EXPECT_NEAR(spectrum::ResponseAt(promise.window, n, offset), std::abs(transform) / sum,
                    1e-12)
            << spectrum::NameOf(promise.window) << " N=" << n << " offset " << offset;
      }
    }
  }
}

// Known figures: a sine with its 2nd and 3rd harmonics at -40 and -50 dBc (THD -39.59 dB);
// white noise of 15 counts rms under a 1500-count sine (SNR 36.99 dB); the 3rd harmonic of a
// tone near Nyquist folded back.
struct FiguresCase {
  const char* name;
  std::function<double(double)> signal;
  double thdDb;  // NAN: not checked
  double snrDb;
  double fundamentalBin;
};

class FiguresTest : public testing::TestWithParam<FiguresCase> {};

TEST_P(FiguresTest, AreThoseOfTheKnownSignal) {
  const FiguresCase& c = GetParam();
  spectrum::SpectrumAnalyzer analyzer;
  const auto x = Record(c.signal);
  // The windows whose side lobes lie below a 12-bit converter's noise; with the others the
  // fundamental's leakage would count as noise.
  for (const WindowFunction window : {WindowFunction::BlackmanHarris, WindowFunction::FlatTop}) {
    const auto figures = spectrum::FiguresOf(x, 1, kRate, window, analyzer);
    ASSERT_TRUE(figures.fundamental && figures.resolved()) << spectrum::NameOf(window);
    EXPECT_NEAR(figures.fundamental->bin, c.fundamentalBin, 1e-3) << spectrum::NameOf(window);
    if (!std::isnan(c.thdDb)) {
      EXPECT_NEAR(figures.thdDb, c.thdDb, 0.2) << spectrum::NameOf(window);
    }
    if (!std::isnan(c.snrDb)) {
      EXPECT_NEAR(figures.snrDb, c.snrDb, 0.5) << spectrum::NameOf(window);
    }
    EXPECT_NEAR(figures.enob, (figures.sinadDb - 1.76) / 6.02, 1e-12);
    EXPECT_LE(figures.sinadDb, figures.snrDb + 1e-9);
    EXPECT_NEAR(figures.thdPlusNDb, -figures.sinadDb, 1e-9);
  }
}

std::mt19937 noiseSeed(7);
std::normal_distribution<double> noise(0, 15);

INSTANTIATE_TEST_SUITE_P(
    Signals, FiguresTest,
    testing::Values(FiguresCase{"Harmonics",
                                [](double n) {
                                  return Sine(n, 1500, 1000.3) + Sine(n, 15, 2000.6) +
                                         Sine(n, 1500 * 0.00316228, 3000.9);
                                },
                                10 * std::log10(1e-4 + 1e-5), NAN, 1000.3},
                    FiguresCase{"WhiteNoise",
                                [](double n) { return Sine(n, 1500, 2345.6) + noise(noiseSeed); },
                                NAN, 10 * std::log10(1500.0 * 1500 / 2 / (15 * 15 + 1.0 / 12)),
                                2345.6},
                    FiguresCase{"FoldedHarmonic",
                                [](double n) {
                                  // 3 x 6000.4 = 18001.2 bins folds back to 32768 - 18001.2 =
                                  // 14766.8.
                                  return Sine(n, 1500, 6000.4) + Sine(n, 15, 3 * 6000.4);
                                },
                                -40, NAN, 6000.4}),
    [](const auto& info) { return std::string(info.param.name); });

// Two tones: the two highest peaks, each at its frequency and level.
TEST(SpectrumTest, TwoTonesAreTheTwoHighestPeaks) {
  spectrum::SpectrumAnalyzer analyzer;
  const auto x = Record([](double n) { return Sine(n, 1000, 3000.25) + Sine(n, 500, 7000.75); });
  const auto peaks =
      spectrum::HighestPeaks(analyzer.Of(x, 1, kRate, WindowFunction::BlackmanHarris), 2);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_NEAR(peaks[0].bin, 3000.25, 0.1);
  EXPECT_NEAR(peaks[1].bin, 7000.75, 0.1);
  EXPECT_NEAR(spectrum::DbOf(peaks[0].meanSquare), spectrum::DbOf(1000.0 * 1000 / 2), 0.05);
  EXPECT_NEAR(spectrum::DbOf(peaks[1].meanSquare), spectrum::DbOf(500.0 * 500 / 2), 0.05);
}

// An ideally quantised full-scale 12-bit sine: about 12 effective bits, and 0 dBFS.
TEST(SpectrumTest, AnIdeallyQuantisedSineHasTwelveBits) {
  spectrum::SpectrumAnalyzer analyzer;
  const auto x = Record([](double n) { return Sine(n, 2047.4, 1234.567); });
  const auto figures = spectrum::FiguresOf(x, 1, kRate, WindowFunction::BlackmanHarris, analyzer);
  ASSERT_TRUE(figures.fundamental && figures.resolved());
  EXPECT_GE(figures.enob, 11.6);
  EXPECT_LE(figures.enob, 12.1);
  EXPECT_NEAR(spectrum::DbfsOf(figures.fundamental->meanSquare), 0, 0.01);
}

// The spectrum itself, bin for bin, against numpy's on the same samples (Hann, periodic).
TEST(SpectrumTest, TheSpectrumIsNumpys) {
  int status = 0;
  testing_support::ShellOutput("/usr/bin/python3 -c 'import numpy'", status);
  if (status != 0) GTEST_SKIP() << "numpy is not installed";
  testing_support::TempDir dir;
  const std::size_t n = 4096;
  std::mt19937 seed(3);
  std::normal_distribution<double> hiss(0, 20);
  const auto x = Record([&](double i) { return Sine(i, 1200, 101.37, n) + hiss(seed); }, n);
  std::string text;
  for (const std::int32_t v : x) text += std::to_string(v) + "\n";
  const auto samples = dir.Write("x.txt", text);
  const std::string out = testing_support::ShellOutput(
      "/usr/bin/python3 -c 'import numpy as np; x = np.loadtxt(\"" + samples.string() +
          "\"); n = len(x); w = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n) / n); "
          "X = np.fft.rfft(x * w); p = 2 * np.abs(X) ** 2 / np.sum(w) ** 2; p[0] /= 2; "
          "p[-1] /= 2; print(\"\\n\".join(repr(v) for v in p))'",
      status);
  ASSERT_EQ(status, 0) << out;
  spectrum::SpectrumAnalyzer analyzer;
  const auto s = analyzer.Of(x, 1, 0, WindowFunction::Hann);
  std::istringstream lines(out);
  std::size_t k = 0;
  double largest = 0;
  for (double v : s.power) largest = std::max(largest, v);
  for (double expected; lines >> expected; ++k) {
    ASSERT_LT(k, s.power.size());
    // Single precision: within a millionth of the largest bin, and 1e-4 of each large one.
    EXPECT_NEAR(s.power[k], expected, 1e-6 * largest + 1e-4 * expected) << "bin " << k;
  }
  EXPECT_EQ(k, s.power.size());
}

}  // namespace
