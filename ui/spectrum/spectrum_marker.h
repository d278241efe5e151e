// The peaks a channel's spectrum is marked with on the plot: its fundamental and its highest
// peaks, each with a short label ("10 Hz -2.7 dBFS"), and the texts of a level and a frequency
// the plot's labels and its readout share.
#pragma once

#include <QString>
#include <vector>

#include "spectrum/levels.h"
#include "spectrum/spectrum_worker.h"

namespace ui {

struct SpectrumMarker {
  double bin = 0;          // interpolated between bins
  double frequencyHz = 0;  // 0 when the rate is unknown
  double level = 0;        // in the spectrum's unit
  int rank = 0;            // 0 the fundamental, then the peaks highest first
  QString label;
};

// "10 Hz", "1.235 kHz"; for an unknown rate "prazek 12.5".
QString FrequencyText(double frequencyHz, double bin);
// A level in `unitText` ("dBFS", "dBV", "V rms"): decibels to a tenth, volts to four digits.
QString LevelText(double level, const QString& unitText);

// The channel's fundamental (where its figures found one) and its peaks, a peak within a bin and
// a half of one already marked left out (the fundamental is mostly the highest peak too).
std::vector<SpectrumMarker> MarkersOf(const spectrum::ChannelPicture& channel,
                                      spectrum::LevelUnit unit, const QString& unitText);

}  // namespace ui
