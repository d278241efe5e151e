// The converter figures over a seeded sweep of tones whose truth the test knows: fundamentals
// from 12 bins to Nyquist and about fs/3 .. fs/10, harmonics at known levels and random phases,
// a DC offset; sines in white noise; a 24-bit recording; records of DC and noise; a few periods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "measurements/units.h"
#include "spectrum/converter_figures.h"

namespace {

using spectrum::WindowFunction;

constexpr double kAmplitude = 1500;

double Folded(double cycles) {
  const double x = cycles - std::floor(cycles);
  return std::min(x, 1 - x);
}

struct Tone {
  std::size_t samples = 4096;
  double bin = 0;  // the fundamental's frequency in cycles per record
  double offset = 0;
  std::vector<std::pair<int, double>> harmonics;  // order, amplitude
};

// The tone's samples, rounded to counts as the converter gives them.
std::vector<double> Samples(const Tone& tone, std::mt19937& seed) {
  std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
  const double f = tone.bin / static_cast<double>(tone.samples);
  std::vector<std::pair<double, double>> parts{{kAmplitude, phase(seed)}};
  for (const auto& [order, amplitude] : tone.harmonics) parts.push_back({amplitude, phase(seed)});
  std::vector<double> x(tone.samples, tone.offset);
  for (std::size_t n = 0; n < tone.samples; ++n) {
    const double t = static_cast<double>(n);
    x[n] += parts[0].first * std::sin(2 * std::numbers::pi * f * t + parts[0].second);
    for (std::size_t h = 0; h < tone.harmonics.size(); ++h) {
      const double order = tone.harmonics[h].first;
      x[n] += parts[h + 1].first *
              std::sin(2 * std::numbers::pi * std::fmod(order * f * t, 1.0) + parts[h + 1].second);
    }
    x[n] = std::round(x[n]);
  }
  return x;
}

// The first order 2..10 that folds within half a bin of the fundamental: such a harmonic cannot
// be told from it.
int OrderOnFundamental(const Tone& tone) {
  const double f = tone.bin / static_cast<double>(tone.samples);
  for (int h = 2; h <= 10; ++h) {
    if (std::fabs(Folded(h * f) - Folded(f)) * static_cast<double>(tone.samples) < 0.5) return h;
  }
  return 0;
}

// The harmonics' power to the fundamental's, each present order once; an order within half a
// bin of DC is the offset's and in no figure.
double TrueThdDb(const Tone& tone) {
  const double f = tone.bin / static_cast<double>(tone.samples);
  double power = 0;
  for (const auto& [order, amplitude] : tone.harmonics) {
    if (Folded(order * f) * static_cast<double>(tone.samples) >= 0.5)
      power += amplitude * amplitude;
  }
  return 10 * std::log10(power / (kAmplitude * kAmplitude));
}

std::vector<Tone> SweptTones() {
  std::mt19937 seed(35);
  std::vector<Tone> tones;
  const auto withHarmonics = [&](Tone tone) {
    std::vector<int> orders{2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::shuffle(orders.begin(), orders.end(), seed);
    const int count = std::uniform_int_distribution<int>(1, 3)(seed);
    for (int i = 0; i < count; ++i) {
      const double dbc = std::uniform_real_distribution<double>(-60, -30)(seed);
      tone.harmonics.push_back(
          {orders[static_cast<std::size_t>(i)], kAmplitude * std::pow(10, dbc / 20)});
    }
    tone.offset = std::uniform_real_distribution<double>(-200, 200)(seed);
    return tone;
  };
  for (int i = 0; i < 240; ++i) {
    Tone tone;
    tone.samples = i % 2 == 0 ? 1024 : 4096;
    const double nyquist = static_cast<double>(tone.samples) / 2;
    tone.bin = std::uniform_real_distribution<double>(12, nyquist - 1)(seed);
    tones.push_back(withHarmonics(tone));
  }
  // On and about fs/3 .. fs/10, where harmonics fold onto each other and the fundamental.
  for (int k = 3; k <= 10; ++k) {
    for (const double off : {0.0, 0.3, -0.3, 1.7, -1.7, 0.61}) {
      Tone tone;
      tone.bin = 4096.0 / k + off;
      tones.push_back(withHarmonics(tone));
    }
  }
  return tones;
}

TEST(FiguresSweepTest, EveryThdIsTheSignalsOrWithheldWithItsReason) {
  spectrum::SpectrumAnalyzer analyzer;
  std::mt19937 seed(1241);
  std::vector<double> errors;
  int withheld = 0;
  for (const Tone& tone : SweptTones()) {
    const auto x = Samples(tone, seed);
    const auto figures = spectrum::FiguresOf(x, 1, 0, WindowFunction::BlackmanHarris, analyzer);
    SCOPED_TRACE(testing::Message() << "N " << tone.samples << ", bin " << tone.bin);
    ASSERT_TRUE(figures.fundamental);
    EXPECT_NEAR(figures.fundamental->bin, tone.bin, 1e-3);
    const int onFundamental = OrderOnFundamental(tone);
    if (onFundamental == 0) {
      EXPECT_NEAR(spectrum::DbOf(figures.fundamental->meanSquare),
                  spectrum::DbOf(kAmplitude * kAmplitude / 2), 0.01);
    } else {
      ++withheld;
      EXPECT_EQ(figures.withheld, spectrum::Withheld::HarmonicOnFundamental);
      EXPECT_EQ(figures.harmonicOnFundamental, onFundamental);
      EXPECT_TRUE(std::isnan(figures.thdDb));
      continue;
    }
    ASSERT_TRUE(figures.resolved()) << spectrum::WithheldText(figures);
    const double error = figures.thdDb - TrueThdDb(tone);
    errors.push_back(std::fabs(error));
    EXPECT_NEAR(error, 0, 0.2);
    EXPECT_TRUE(std::isfinite(figures.sfdrDb) && std::isfinite(figures.enob));
  }
  std::sort(errors.begin(), errors.end());
  ASSERT_FALSE(errors.empty());
  std::printf(
      "THD error over %zu tones (%d withheld): median %.4f dB, 99th %.4f dB, worst %.4f dB\n",
      errors.size(), withheld, errors[errors.size() / 2], errors[errors.size() * 99 / 100],
      errors.back());
  // Every exact fs/k of the sweep folds a harmonic onto the fundamental.
  EXPECT_GE(withheld, 8);
}

// A sine in white noise at 50 dB SNR, 1024 samples: SINAD, THD+N and SNR without bias, however
// the harmonics' places fall.
TEST(FiguresSweepTest, ASineInNoiseReadsItsSnrWithoutBias) {
  spectrum::SpectrumAnalyzer analyzer;
  std::mt19937 seed(50);
  const double sigma = kAmplitude / std::sqrt(2.0) * std::pow(10, -50.0 / 20);
  std::normal_distribution<double> hiss(0, sigma);
  std::uniform_real_distribution<double> bins(12, 511), phase(0, 2 * std::numbers::pi);
  double sum = 0;
  const int records = 60;
  for (int r = 0; r < records; ++r) {
    const double bin = bins(seed), start = phase(seed);
    std::vector<double> x(1024);
    for (std::size_t n = 0; n < x.size(); ++n) {
      x[n] = kAmplitude *
                 std::sin(2 * std::numbers::pi * bin * static_cast<double>(n) / 1024 + start) +
             hiss(seed);
    }
    const auto figures = spectrum::FiguresOf(x, 1, 100e3, WindowFunction::BlackmanHarris, analyzer);
    if (!figures.resolved()) {
      EXPECT_EQ(figures.withheld, spectrum::Withheld::HarmonicOnFundamental) << bin;
      continue;
    }
    // The noise power of 1024 samples spreads by 4.4 %: 0.19 dB.
    EXPECT_NEAR(figures.sinadDb, 50, 0.8) << bin;
    EXPECT_NEAR(figures.snrDb, 50, 0.8) << bin;
    EXPECT_NEAR(figures.thdPlusNDb, -figures.sinadDb, 1e-9);
    sum += figures.sinadDb - 50;
  }
  EXPECT_NEAR(sum / records, 0, 0.1);
}

// A -1 dBFS sine recorded with 24 bits: its figures reach the recording's own noise floor.
TEST(FiguresSweepTest, ATwentyFourBitSineReachesItsNoiseFloor) {
  spectrum::SpectrumAnalyzer analyzer;
  const double full = 1 << 23;
  const double amplitude = full * std::pow(10, -1.0 / 20);
  std::vector<double> x(32768);
  for (std::size_t n = 0; n < x.size(); ++n) {
    x[n] = std::round(amplitude *
                      std::sin(2 * std::numbers::pi * 1234.567 * static_cast<double>(n) / 32768));
  }
  const auto figures = spectrum::FiguresOf(x, 1, 48e3, WindowFunction::BlackmanHarris, analyzer);
  ASSERT_TRUE(figures.resolved());
  // An ideal 24-bit quantiser: 6.02 * 24 + 1.76 = 146.2 dB at full scale, 145.2 dB at -1 dBFS.
  EXPECT_NEAR(figures.snrDb, 145.2, 1.5);
  EXPECT_GT(figures.enob, 23);
}

// A non-harmonic tone is noise and the highest spur, counted once.
TEST(FiguresSweepTest, ASpurIsNoiseAndSetsTheSfdr) {
  spectrum::SpectrumAnalyzer analyzer;
  std::vector<double> x(4096);
  const double spur = kAmplitude * std::pow(10, -70.0 / 20);
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double t = static_cast<double>(n) / 4096;
    x[n] = kAmplitude * std::sin(2 * std::numbers::pi * 301.37 * t) +
           spur * std::sin(2 * std::numbers::pi * 1111.11 * t) +
           kAmplitude * 1e-4 * std::sin(2 * std::numbers::pi * 602.74 * t + 1);
  }
  for (const WindowFunction window : {WindowFunction::BlackmanHarris, WindowFunction::FlatTop}) {
    const auto figures = spectrum::FiguresOf(x, 1, 0, window, analyzer);
    ASSERT_TRUE(figures.resolved());
    EXPECT_NEAR(figures.snrDb, 70, 0.05) << spectrum::NameOf(window);
    EXPECT_NEAR(figures.sfdrDb, 70, 0.1) << spectrum::NameOf(window);
    // The spur counts as noise, which each harmonic's fit is taken to have gathered a share of.
    EXPECT_NEAR(figures.thdDb, -80, 0.2) << spectrum::NameOf(window);
  }
}

// DC and a converter's few counts of noise: no tone, no figures, no peaks, at any length.
TEST(FiguresSweepTest, DcAndNoiseHaveNoToneNorPeaks) {
  spectrum::SpectrumAnalyzer analyzer;
  std::mt19937 seed(8);
  for (const std::size_t samples : {256u, 1024u, 32768u}) {
    for (int r = 0; r < 10; ++r) {
      const double offset = std::uniform_real_distribution<double>(-1500, 1500)(seed);
      std::normal_distribution<double> hiss(offset, 2.6);
      std::vector<double> x(samples);
      for (double& v : x) v = std::round(hiss(seed));
      const auto figures =
          spectrum::FiguresOf(x, 0.005, 50e6, WindowFunction::BlackmanHarris, analyzer);
      EXPECT_EQ(figures.withheld, spectrum::Withheld::NoTone) << samples;
      EXPECT_FALSE(figures.fundamental) << samples << " " << figures.fundamental->frequencyHz;
      EXPECT_TRUE(std::isnan(figures.enob));
      const auto s = analyzer.Of(x, 0.005, 50e6, WindowFunction::BlackmanHarris);
      EXPECT_TRUE(spectrum::HighestPeaks(s, 5).empty()) << samples;
    }
  }
}

// A sine or a square of one to a few periods on a DC offset: the fundamental's frequency and
// level are the signal's (the mean's lobe is not taken for it), and a sine's figures hold.
TEST(FiguresSweepTest, AFewPeriodsGiveTheFundamental) {
  spectrum::SpectrumAnalyzer analyzer;
  for (const double periods : {1.3, 2.048, 3.7, 6.2}) {
    for (const bool square : {false, true}) {
      // A square's edges fall on samples: its span of periods is known to a sample at best, and
      // under two periods the fit of its harmonics cannot do better.
      if (square && periods < 2) continue;
      std::vector<double> x(512);
      for (std::size_t n = 0; n < x.size(); ++n) {
        const double phase = periods * static_cast<double>(n) / 512 + 0.1;
        const double sine = std::sin(2 * std::numbers::pi * phase);
        x[n] = 700 + std::round(square ? (sine >= 0 ? 1000 : -1000) : 1000 * sine);
      }
      const auto figures = spectrum::FiguresOf(x, 1, 1e3, WindowFunction::BlackmanHarris, analyzer);
      SCOPED_TRACE(testing::Message()
                   << periods << (square ? " periods of a square" : " of a sine"));
      ASSERT_TRUE(figures.fundamental);
      const double hz = periods * 1e3 / 512;
      // A square's fundamental is 4 / pi of its amplitude.
      const double amplitude = square ? 4000 / std::numbers::pi : 1000;
      EXPECT_NEAR(figures.fundamental->frequencyHz, hz, (square ? 5e-3 : 1e-4) * hz);
      EXPECT_NEAR(spectrum::DbOf(figures.fundamental->meanSquare),
                  spectrum::DbOf(amplitude * amplitude / 2), square ? 0.15 : 0.01);
      if (!square) {
        ASSERT_TRUE(figures.resolved());
        EXPECT_GT(figures.snrDb, 60);
      }
    }
  }
  // Under one period: no fundamental to speak of.
  std::vector<double> x(512);
  for (std::size_t n = 0; n < x.size(); ++n) {
    x[n] = std::round(1000 * std::sin(2 * std::numbers::pi * 0.7 * static_cast<double>(n) / 512));
  }
  const auto figures = spectrum::FiguresOf(x, 1, 1e3, WindowFunction::BlackmanHarris, analyzer);
  EXPECT_FALSE(figures.fundamental);
  EXPECT_EQ(figures.withheld, spectrum::Withheld::UnderOnePeriod);
}

// A frequency written to the digits FrequencyDigits gives reads back within half a thousandth
// of a bin, from a hertz to a gigahertz, whatever the bin.
TEST(FiguresSweepTest, FrequenciesAreWrittenToAThousandthOfABin) {
  std::mt19937 seed(6);
  std::uniform_real_distribution<double> decades(0, 9), bins(3, 16);
  for (int i = 0; i < 2000; ++i) {
    const double hz = std::pow(10, decades(seed));
    const double binHz = hz / std::pow(2, bins(seed));  // 8 to 65536 bins up
    const std::string text = measurements::NumberText(hz, spectrum::FrequencyDigits(hz, binHz));
    EXPECT_NEAR(std::stod(text), hz, 5e-4 * binHz) << hz << " " << binHz << " " << text;
  }
}

// Figures with no noise or no spur to hold a tone against (a made sine, or such records
// averaged) are withheld, never infinite nor NaN.
TEST(FiguresSweepTest, NoNoiseWithholdsTheFiguresInsteadOfInfinity) {
  spectrum::ConverterFigures figures;
  figures.fundamental = spectrum::Peak{100, 1000, 0.5};
  spectrum::SetFigures(figures, {0.5, 0, 0, 0, 0});
  EXPECT_EQ(figures.withheld, spectrum::Withheld::NoNoise);
  EXPECT_FALSE(figures.resolved());
  for (const double figure : {figures.snrDb, figures.sinadDb, figures.sfdrDb, figures.enob})
    EXPECT_TRUE(std::isnan(figure)) << figure;
  EXPECT_FALSE(spectrum::WithheldText(figures).empty());

  spectrum::SetFigures(figures, {0.5, 0, 1e-6, 1e-6, 0});
  EXPECT_EQ(figures.withheld, spectrum::Withheld::NoNoise);
  EXPECT_TRUE(std::isnan(figures.sfdrDb));

  figures.withheld = spectrum::Withheld::None;
  spectrum::SetFigures(figures, {0.5, 0, 1e-6, 1e-6, 1e-6});
  EXPECT_EQ(figures.withheld, spectrum::Withheld::None);
  EXPECT_NEAR(figures.snrDb, 10 * std::log10(0.5e6), 1e-9);
  EXPECT_NEAR(figures.sfdrDb, 10 * std::log10(0.5e6), 1e-9);
}

}  // namespace
