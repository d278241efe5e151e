// The units a spectrum's levels are given in, and the converter figures as named columns, for
// every view and tool that shows them.
#pragma once

#include <array>
#include <cstddef>

#include "spectrum/converter_figures.h"

namespace spectrum {

enum class LevelUnit { Dbv, Vrms, Dbfs };

// "dBV", "V" or "dBFS".
const char* SymbolOf(LevelUnit unit);

// A mean square in `unit`; `perCount` is the channel's volts per count (1 for counts). Levels in
// decibels stop at -300 dB so that an empty bin stays a number.
double LevelIn(double meanSquare, LevelUnit unit, double perCount);

struct FigureColumn {
  const char* name;
  const char* unit;
};
inline constexpr std::array<FigureColumn, 6> kFigureColumns{{{"THD", "dB"},
                                                             {"THD+N", "dB"},
                                                             {"SNR", "dB"},
                                                             {"SINAD", "dB"},
                                                             {"SFDR", "dB"},
                                                             {"ENOB", "bits"}}};

// The figures in kFigureColumns' order.
std::array<double, kFigureColumns.size()> FigureValues(const ConverterFigures& figures);

}  // namespace spectrum
