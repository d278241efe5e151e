/*
 * Converts mean squares to the chosen level unit and lays the converter figures out as columns.
 */
#include "spectrum/levels.h"

#include <algorithm>
#include <cmath>

namespace spectrum {

const char* SymbolOf(LevelUnit unit) {
  switch (unit) {
    case LevelUnit::Dbv:
      return "dBV";
    case LevelUnit::Vrms:
      return "V";
    case LevelUnit::Dbfs:
      return "dBFS";
  }
  return "";
}

double LevelIn(double meanSquare, LevelUnit unit, double perCount) {
  constexpr double kEmpty = 1e-30;  // -300 dB
  switch (unit) {
    case LevelUnit::Dbv:
      return DbOf(std::max(meanSquare, kEmpty));
    case LevelUnit::Vrms:
      return std::sqrt(std::max(meanSquare, 0.0));
    case LevelUnit::Dbfs:
      // Back from volts to counts: at 0.005 V per count, 52.4288 / 0.000025 = 2097152, a
      // full-scale sine's mean square, so 0 dBFS.
      return DbfsOf(std::max(meanSquare / (perCount * perCount), kEmpty));
  }
  return 0;
}

// The type ties only the count to kFigureColumns; the order must be kept by hand.
std::array<double, kFigureColumns.size()> FigureValues(const ConverterFigures& figures) {
  return {figures.thdDb,   figures.thdPlusNDb, figures.snrDb,
          figures.sinadDb, figures.sfdrDb,     figures.enob};
}

}  // namespace spectrum
