// Widmo's lines of text under the plot: each channel's fundamental and converter figures (or why
// there are none) and its highest peaks, in the unit the levels are shown in.
#pragma once

#include <QString>

#include "spectrum/levels.h"
#include "spectrum/spectrum_worker.h"

namespace ui {

// "dBFS", "dBV", "V rms"; a product of two channels in volts is of V^2 ("dB (V^2)", "V^2 rms").
QString LevelUnitText(spectrum::LevelUnit unit, bool squared);

// "INP1: podstawowa 10 Hz, -2.71 dBFS\n  THD ...\n  szczyty:  ...\n"; nothing for a channel
// without figures.
QString ChannelFiguresText(const spectrum::ChannelPicture& channel, spectrum::LevelUnit unit,
                           const QString& unitText);

}  // namespace ui
