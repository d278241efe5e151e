/*
 * Turns a channel's peaks into plot markers with ready-made labels. MarkersOf puts the fundamental
 * ahead of the peaks, drops near duplicates, converts each level to the asked unit and builds the
 * label from the two text functions. Nothing is kept between calls.
 */
#include "ui/spectrum/spectrum_marker.h"

#include <algorithm>
#include <cmath>

#include "measurements/units.h"

namespace ui {

QString FrequencyText(double frequencyHz, double bin) {
  // Only a bin other than 0 can stand in for a missing frequency; 0 Hz at bin 0 is written in
  // hertz.
  if (frequencyHz <= 0 && bin != 0) return QStringLiteral("prazek %1").arg(bin, 0, 'f', 1);
  return QString::fromStdString(measurements::FormatValue(frequencyHz, measurements::Unit::Hertz,
                                                          measurements::Language::Polish));
}

QString LevelText(double level, const QString& unitText) {
  // The prefix also catches "dB (V^2)", while "V^2 rms" gets four significant digits.
  const bool decibels = unitText.startsWith(QLatin1String("dB"));
  return (decibels ? QString::number(level, 'f', 1) : QString::number(level, 'g', 4)) +
         QLatin1Char(' ') + unitText;
}

std::vector<SpectrumMarker> MarkersOf(const spectrum::ChannelPicture& channel,
                                      spectrum::LevelUnit unit, const QString& unitText) {
  std::vector<spectrum::Peak> peaks;
  if (channel.figures && channel.figures->fundamental) {
    peaks.push_back(*channel.figures->fundamental);
  }
  peaks.insert(peaks.end(), channel.peaks.begin(), channel.peaks.end());
  std::vector<SpectrumMarker> markers;
  for (const spectrum::Peak& peak : peaks) {
    // Compared with every marker kept so far: beside one at bin 10, a peak at 11.4 is dropped and
    // one at 11.5 stays.
    const bool marked = std::any_of(markers.begin(), markers.end(), [&](const SpectrumMarker& m) {
      return std::fabs(m.bin - peak.bin) < 1.5;
    });
    if (marked) continue;
    SpectrumMarker marker;
    marker.bin = peak.bin;
    marker.frequencyHz = peak.frequencyHz;
    marker.level = spectrum::LevelIn(peak.meanSquare, unit, channel.perCount);
    // Counts the markers kept, so skipped peaks leave no gap; without a fundamental the first peak
    // gets 0.
    marker.rank = static_cast<int>(markers.size());
    marker.label = FrequencyText(peak.frequencyHz, peak.bin) + QLatin1Char(' ') +
                   LevelText(marker.level, unitText);
    markers.push_back(marker);
  }
  return markers;
}

}  // namespace ui
