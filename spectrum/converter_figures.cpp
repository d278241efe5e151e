#include "spectrum/converter_figures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "spectrum/tone_fit.h"

namespace spectrum {
namespace {

constexpr double kFullScaleMeanSquare = 2048.0 * 2048.0 / 2;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

std::size_t LastBin(const Spectrum& s) {
  return s.power.empty() ? 0 : s.power.size() - 1;
}

// DC's bins: its lobe.
std::size_t FirstBinAwayFromDc(const Spectrum& s) {
  return static_cast<std::size_t>(s.mainLobeBins) + 1;
}

// The bins of a lobe around `centre`, within the spectrum and away from DC's lobe.
std::pair<std::size_t, std::size_t> LobeOf(const Spectrum& s, std::size_t centre) {
  const std::size_t lobe = static_cast<std::size_t>(s.mainLobeBins);
  const std::size_t from = std::max(FirstBinAwayFromDc(s), centre > lobe ? centre - lobe : 0);
  const std::size_t to = std::min(LastBin(s), centre + lobe);
  return {from, std::max(from, to)};
}

// The power a sine leaves in a bin `offset` bins from it, relative to its own mean square.
double PowerAt(const Spectrum& s, double offset) {
  const double r = ResponseAt(s.window, s.samples, offset);
  return r * r;
}

// The most power the peaks listed leave in bin `k`: each one's response there and its negative
// frequency's, the amplitudes added as if in phase (`inPhase`), or their powers (the mean over
// phases).
double LeakageAt(const Spectrum& s, const std::vector<Peak>& listed, double k, bool inPhase) {
  double sum = 0;
  for (const Peak& p : listed) {
    const double own = ResponseAt(s.window, s.samples, k - p.bin);
    const double mirror = ResponseAt(s.window, s.samples, k + p.bin);
    sum += inPhase ? std::sqrt(p.meanSquare) * (own + mirror)
                   : p.meanSquare * (own * own + mirror * mirror);
  }
  return inPhase ? sum * sum : sum;
}

// The peak at `bin` (a local maximum) from the bins around it, the window's own response fitted
// to them, less what the peaks `listed` leak there: exact for a lone sine, noise only moves it.
// Where between the bins the sine lies comes from the rectangular window's larger neighbour's
// share of the two bins' amplitude (linear in the offset: the power split of the bins either side
// grows only with its square, and noise swamps it near a bin), and from the power-weighted centre
// of the main lobe less its outer bins for the other windows (it moves a bin per bin, where the
// flat-top's two neighbours split the power in nearly the same ratio wherever the sine lies). The
// mean square is the bins' power over what the window leaves of a sine there.
Peak PeakAt(const Spectrum& s, std::size_t bin, const std::vector<Peak>& listed) {
  const bool rectangular = s.window == WindowFunction::Rectangular;
  std::size_t h = rectangular ? 1 : static_cast<std::size_t>(std::max(1, s.mainLobeBins - 1));
  h = std::min({h, bin, LastBin(s) - bin});
  std::vector<double> p(2 * h + 1);
  double sum = 0;
  for (std::size_t j = 0; j < p.size(); ++j) {
    const std::size_t k = bin - h + j;
    p[j] = std::max(0.0, s.power[k] - LeakageAt(s, listed, static_cast<double>(k), false));
    sum += p[j];
  }
  Peak peak;
  peak.bin = static_cast<double>(bin);
  peak.meanSquare = s.power[bin];
  if (sum > 0 && h > 0) {
    const auto offset = [](std::size_t j, std::size_t half, double d) {
      return static_cast<double>(j) - static_cast<double>(half) - d;
    };
    // The measured quantity and its model at offset d, rising with d over [low, high].
    double measured = 0, low = -1, high = 1;
    std::function<double(double)> model;
    if (rectangular) {
      const bool up = p[2] >= p[0];
      const double a0 = std::sqrt(p[1]), a1 = std::sqrt(up ? p[2] : p[0]);
      measured = a0 + a1 > 0 ? a1 / (a0 + a1) : 0;
      low = 0;
      model = [&, up](double d) {
        const double r0 = ResponseAt(s.window, s.samples, d);
        const double r1 = ResponseAt(s.window, s.samples, 1 - d);
        peak.bin = static_cast<double>(bin) + (up ? d : -d);
        return r1 / (r0 + r1);
      };
    } else {
      double moment = 0;
      for (std::size_t j = 0; j < p.size(); ++j) moment += offset(j, h, 0) * p[j];
      measured = moment / sum;
      model = [&](double d) {
        double m = 0, total = 0;
        for (std::size_t j = 0; j < p.size(); ++j) {
          const double r = PowerAt(s, offset(j, h, d));
          m += offset(j, h, 0) * r;
          total += r;
        }
        peak.bin = static_cast<double>(bin) + d;
        return m / total;
      };
    }
    // Halved 21 times: to a millionth of a bin.
    for (int i = 0; i < 21; ++i) {
      const double d = (low + high) / 2;
      (model(d) < measured ? low : high) = d;
    }
    model((low + high) / 2);
    const double d = peak.bin - static_cast<double>(bin);
    double expected = 0;
    for (std::size_t j = 0; j < p.size(); ++j) expected += PowerAt(s, offset(j, h, d));
    peak.meanSquare = sum / expected;
  }
  peak.frequencyHz = peak.bin * s.binHz;
  return peak;
}

// The lobe around `bin` as a sine: its power over the window's noise bandwidth, its frequency the
// power-weighted centre. For the residual's highest spur, which is often the noise's own.
Peak LobePeakAt(const Spectrum& s, std::size_t bin) {
  const auto [from, to] = LobeOf(s, bin);
  double sum = 0, moment = 0;
  for (std::size_t k = from; k <= to; ++k) {
    sum += s.power[k];
    moment += static_cast<double>(k) * s.power[k];
  }
  Peak peak;
  peak.bin = sum > 0 ? moment / sum : static_cast<double>(bin);
  peak.frequencyHz = peak.bin * s.binHz;
  peak.meanSquare = sum / s.noiseBandwidthBins;
  return peak;
}

// The mean power of a bin of noise: white noise's bins are spread exponentially, so their median
// is ln 2 of their mean, and the few bins of tones move the median hardly at all.
double NoiseFloor(const Spectrum& s) {
  const std::size_t first = FirstBinAwayFromDc(s);
  if (LastBin(s) < first) return 0;
  std::vector<double> bins(s.power.begin() + static_cast<long>(first), s.power.end());
  auto middle = bins.begin() + static_cast<long>(bins.size() / 2);
  std::nth_element(bins.begin(), middle, bins.end());
  return *middle / std::numbers::ln2;
}

// The local maxima above `threshold` away from DC's lobe and the last bin.
std::vector<std::size_t> MaximaAbove(const Spectrum& s, double threshold) {
  std::vector<std::size_t> maxima;
  const std::size_t last = LastBin(s);
  for (std::size_t k = FirstBinAwayFromDc(s); k + 1 <= last; ++k) {
    if (s.power[k] > s.power[k - 1] && s.power[k] >= s.power[k + 1] && s.power[k] > threshold) {
      maxima.push_back(k);
    }
  }
  return maxima;
}

// The `count` highest local maxima above `threshold`, each lobe once, each clear of what the
// higher ones listed leak into it.
std::vector<Peak> PeaksAbove(const Spectrum& s, std::size_t count, double threshold) {
  std::vector<std::size_t> maxima = MaximaAbove(s, threshold);
  // A heap, not a sort: only the few highest maxima are ever taken out.
  const auto lower = [&](std::size_t a, std::size_t b) { return s.power[a] < s.power[b]; };
  std::make_heap(maxima.begin(), maxima.end(), lower);
  std::vector<Peak> peaks;
  std::vector<bool> taken(s.power.size(), false);
  while (peaks.size() < count && !maxima.empty()) {
    std::pop_heap(maxima.begin(), maxima.end(), lower);
    const std::size_t k = maxima.back();
    maxima.pop_back();
    if (taken[k]) continue;  // in a higher peak's main lobe
    const auto bin = static_cast<double>(k);
    if (!(s.power[k] > kClearOfLeakage * LeakageAt(s, peaks, bin, true))) continue;
    peaks.push_back(PeakAt(s, k, peaks));
    const auto [from, to] = LobeOf(s, k);
    for (std::size_t j = from; j <= to; ++j) taken[j] = true;
  }
  return peaks;
}

void SetNone(ConverterFigures& figures) {
  figures.thdDb = figures.thdPlusNDb = figures.snrDb = figures.sinadDb = figures.sfdrDb =
      figures.enob = kNone;
}

Peak PeakOf(double cyclesPerSample, double meanSquare, std::size_t samples, double rateHz) {
  Peak peak;
  peak.bin = cyclesPerSample * static_cast<double>(samples);
  peak.frequencyHz = rateHz > 0 ? cyclesPerSample * rateHz : 0;
  peak.meanSquare = meanSquare;
  return peak;
}

}  // namespace

std::vector<Peak> HighestPeaks(const Spectrum& s, std::size_t count) {
  return PeaksAbove(s, count, kClearOfNoise * NoiseFloor(s));
}

ConverterFigures FiguresOf(std::span<const double> samples, double perCount, double rateHz,
                           WindowFunction window, SpectrumAnalyzer& analyzer) {
  ConverterFigures figures;
  SetNone(figures);
  figures.withheld = Withheld::NoTone;
  const std::size_t n = samples.size();
  const auto fit = FitTone(samples, StrongestTone(samples, analyzer));
  // A tone stands clear when it is kClearOfNoise times the residual's power in a bin (the
  // record's noise spread over its N/2 bins).
  if (!fit || !(fit->fundamental.meanSquare >
                kClearOfNoise * 2 * fit->residualMeanSquare / static_cast<double>(n))) {
    return figures;
  }
  const double squared = perCount * perCount;
  const double f = fit->fundamental.cyclesPerSample;
  if (f * static_cast<double>(n) < 1) {
    figures.withheld = Withheld::UnderOnePeriod;
    return figures;
  }
  figures.fundamental = PeakOf(f, fit->fundamental.meanSquare * squared, n, rateHz);
  if (!fit->onFundamental.empty()) {
    figures.withheld = Withheld::HarmonicOnFundamental;
    figures.harmonicOnFundamental = fit->onFundamental.front();
    return figures;
  }
  figures.withheld = Withheld::None;
  figures.ordersOnDc = fit->onDc;
  FigurePowers powers;
  powers.fundamental = figures.fundamental->meanSquare;
  for (const FittedTone& tone : fit->harmonics) {
    Harmonic harmonic;
    static_cast<Peak&>(harmonic) =
        PeakOf(tone.cyclesPerSample, tone.meanSquare * squared, n, rateHz);
    harmonic.orders = tone.orders;
    powers.harmonics += harmonic.meanSquare;
    powers.spur = std::max(powers.spur, harmonic.meanSquare);
    figures.harmonics.push_back(std::move(harmonic));
  }
  powers.noise = fit->residualMeanSquare * squared;
  powers.noiseAndDistortion = fit->noiseAndDistortionMeanSquare * squared;
  // Each harmonic's two coefficients gather the noise's power in 2 / N of the band.
  powers.harmonics -=
      static_cast<double>(fit->harmonics.size()) * 2 * powers.noise / static_cast<double>(n);
  // The highest spur that is no harmonic: the residual's highest lobe.
  const Spectrum rest = analyzer.Of(fit->residual, perCount, rateHz, window);
  const std::vector<std::size_t> maxima = MaximaAbove(rest, 0);
  const auto highest = std::max_element(
      maxima.begin(), maxima.end(), [&](auto a, auto b) { return rest.power[a] < rest.power[b]; });
  if (highest != maxima.end())
    powers.spur = std::max(powers.spur, LobePeakAt(rest, *highest).meanSquare);
  // A residual with no local maximum (all of it at half the rate): its highest bin.
  if (!(powers.spur > 0)) {
    for (std::size_t k = FirstBinAwayFromDc(rest); k < rest.power.size(); ++k)
      powers.spur = std::max(powers.spur, rest.power[k]);
  }
  SetFigures(figures, powers);
  return figures;
}

ConverterFigures FiguresOf(std::span<const std::int32_t> samples, double perCount, double rateHz,
                           WindowFunction window, SpectrumAnalyzer& analyzer) {
  const std::vector<double> values(samples.begin(), samples.end());
  return FiguresOf(values, perCount, rateHz, window, analyzer);
}

void SetFigures(ConverterFigures& figures, const FigurePowers& p) {
  figures.powers = p;
  if (figures.fundamental) figures.fundamental->meanSquare = p.fundamental;
  // An exact sine (made, not measured) leaves no residual, nor a spur: its SNR and SFDR would
  // be infinite.
  if (!(p.noise > 0) || !(p.spur > 0)) {
    SetNone(figures);
    figures.harmonics.clear();
    figures.withheld = Withheld::NoNoise;
    return;
  }
  const auto db = [](double ratio) { return 10 * std::log10(ratio); };
  // Harmonics below the noise (or none away from DC and the fundamental) give no THD.
  figures.thdDb = p.harmonics > 0 ? db(p.harmonics / p.fundamental) : kNone;
  const double distortion = std::max(p.noiseAndDistortion, p.noise);
  figures.thdPlusNDb = db(distortion / p.fundamental);
  figures.snrDb = db(p.fundamental / p.noise);
  figures.sinadDb = db(p.fundamental / distortion);
  figures.sfdrDb = db(p.fundamental / p.spur);
  figures.enob = (figures.sinadDb - 1.76) / 6.02;
}

std::string WithheldText(const ConverterFigures& figures) {
  switch (figures.withheld) {
    case Withheld::None:
      return "";
    case Withheld::NoTone:
      return "no tone stands clear of the noise";
    case Withheld::UnderOnePeriod:
      return "less than one period of the fundamental in the record";
    case Withheld::HarmonicOnFundamental:
      return "harmonic " + std::to_string(figures.harmonicOnFundamental) +
             " folds onto the fundamental (within half a bin): the two cannot be told apart";
    case Withheld::NoNoise:
      return "the record is an exact sine: no noise to measure it against";
  }
  return "";
}

double DbOf(double meanSquare) {
  return 10 * std::log10(meanSquare);
}

double DbfsOf(double meanSquareCounts) {
  return 10 * std::log10(meanSquareCounts / kFullScaleMeanSquare);
}

int FrequencyDigits(double hz, double binHz) {
  if (!(binHz > 0) || !(std::fabs(hz) > 0) || !std::isfinite(hz)) return 6;
  // The last digit's place at or below a thousandth of a bin.
  const int digits = static_cast<int>(std::floor(std::log10(std::fabs(hz)))) -
                     static_cast<int>(std::floor(std::log10(1e-3 * binHz))) + 1;
  return std::clamp(digits, 6, 17);
}

}  // namespace spectrum
