#include "spectrum/converter_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace spectrum {
namespace {

constexpr double kFullScaleMeanSquare = 2048.0 * 2048.0 / 2;

std::size_t LastBin(const Spectrum& s) {
  return s.power.empty() ? 0 : s.power.size() - 1;
}

// The bins of a lobe around `centre`, within the spectrum.
std::pair<std::size_t, std::size_t> LobeOf(const Spectrum& s, long centre) {
  const long from = std::max(0L, centre - s.mainLobeBins);
  const long to = std::min(static_cast<long>(LastBin(s)), centre + s.mainLobeBins);
  return {static_cast<std::size_t>(from), static_cast<std::size_t>(std::max(from, to))};
}

Peak PeakAt(const Spectrum& s, std::size_t bin) {
  const auto [from, to] = LobeOf(s, static_cast<long>(bin));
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

// DC's bins: its lobe.
std::size_t FirstBinAwayFromDc(const Spectrum& s) {
  return static_cast<std::size_t>(s.mainLobeBins) + 1;
}

}  // namespace

std::vector<Peak> HighestPeaks(const Spectrum& s, std::size_t count) {
  std::vector<std::size_t> maxima;
  const std::size_t last = LastBin(s);
  for (std::size_t k = FirstBinAwayFromDc(s); k + 1 <= last; ++k) {
    if (s.power[k] > s.power[k - 1] && s.power[k] >= s.power[k + 1]) maxima.push_back(k);
  }
  // A heap, not a sort: only the few highest maxima are ever taken out.
  const auto lower = [&](std::size_t a, std::size_t b) { return s.power[a] < s.power[b]; };
  std::make_heap(maxima.begin(), maxima.end(), lower);
  std::vector<Peak> peaks;
  std::vector<bool> taken(s.power.size(), false);
  while (peaks.size() < count && !maxima.empty()) {
    std::pop_heap(maxima.begin(), maxima.end(), lower);
    const std::size_t k = maxima.back();
    maxima.pop_back();
    if (taken[k]) continue;  // a side lobe of a higher peak
    peaks.push_back(PeakAt(s, k));
    const auto [from, to] = LobeOf(s, static_cast<long>(k));
    for (std::size_t j = from; j <= to; ++j) taken[j] = true;
  }
  return peaks;
}

std::optional<ConverterFigures> FiguresOf(const Spectrum& s) {
  const std::size_t first = FirstBinAwayFromDc(s);
  const std::size_t last = LastBin(s);
  if (last <= first) return std::nullopt;
  std::size_t highest = first;
  for (std::size_t k = first; k <= last; ++k) {
    if (s.power[k] > s.power[highest]) highest = k;
  }
  if (!(s.power[highest] > 0)) return std::nullopt;
  ConverterFigures figures;
  figures.fundamental = PeakAt(s, highest);
  if (highest < static_cast<std::size_t>(FewestPeriods(s))) {
    figures.resolved = false;
    const double none = std::numeric_limits<double>::quiet_NaN();
    figures.thdDb = figures.thdPlusNDb = figures.snrDb = figures.sinadDb = figures.sfdrDb =
        figures.enob = none;
    return figures;
  }

  // Which bins are signal: DC's, the fundamental's and each harmonic's lobes.
  std::vector<bool> signal(s.power.size(), false);
  for (std::size_t k = 0; k < first; ++k) signal[k] = true;
  const auto mark = [&](long centre) {
    const auto [from, to] = LobeOf(s, centre);
    for (std::size_t k = from; k <= to; ++k) signal[k] = true;
  };
  mark(static_cast<long>(highest));
  const double n = static_cast<double>(s.samples);
  double harmonicPower = 0;
  for (int h = 2; h <= 10; ++h) {
    // Folded back into 0 .. N/2 as the sampling aliases it.
    double place = std::fmod(h * figures.fundamental.bin, n);
    if (place > n / 2) place = n - place;
    const auto centre = std::lround(place);
    if (centre < static_cast<long>(first) ||
        std::labs(centre - static_cast<long>(highest)) <= s.mainLobeBins) {
      continue;  // on DC or on the fundamental: no harmonic to tell apart
    }
    Peak harmonic = PeakAt(s, static_cast<std::size_t>(centre));
    harmonic.bin = place;
    harmonic.frequencyHz = place * s.binHz;
    figures.harmonics.push_back(harmonic);
    harmonicPower += harmonic.meanSquare;
    mark(centre);
  }

  // The noise: the mean of the bins that are no signal, over the whole band but DC's bins.
  double noiseSum = 0;
  std::size_t noiseBins = 0;
  for (std::size_t k = first; k <= last; ++k) {
    if (signal[k]) continue;
    noiseSum += s.power[k];
    ++noiseBins;
  }
  const double band = static_cast<double>(last + 1 - first);
  const double noise =
      noiseBins > 0 ? noiseSum / static_cast<double>(noiseBins) * band / s.noiseBandwidthBins : 0;

  // The highest other component: any lobe away from DC and the fundamental.
  double spur = 0;
  for (const Peak& harmonic : figures.harmonics) spur = std::max(spur, harmonic.meanSquare);
  for (const Peak& peak : HighestPeaks(s, 8)) {
    if (std::fabs(peak.bin - figures.fundamental.bin) > s.mainLobeBins) {
      spur = std::max(spur, peak.meanSquare);
    }
  }

  const double signalPower = figures.fundamental.meanSquare;
  const auto db = [](double ratio) { return 10 * std::log10(ratio); };
  figures.thdDb = db(harmonicPower / signalPower);
  figures.thdPlusNDb = db((harmonicPower + noise) / signalPower);
  figures.snrDb = db(signalPower / noise);
  figures.sinadDb = db(signalPower / (noise + harmonicPower));
  figures.sfdrDb = db(signalPower / spur);
  figures.enob = (figures.sinadDb - 1.76) / 6.02;
  return figures;
}

int FewestPeriods(const Spectrum& s) {
  return 2 * s.mainLobeBins + 1;
}

double DbOf(double meanSquare) {
  return 10 * std::log10(meanSquare);
}

double DbfsOf(double meanSquareCounts) {
  return 10 * std::log10(meanSquareCounts / kFullScaleMeanSquare);
}

}  // namespace spectrum
