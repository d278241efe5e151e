/*
 * Builds the spectrum part of the measurements log: the column titles, and for one record the
 * texts that stand under them. Both functions go through INP1 and then INP2, giving frequency,
 * level and the converter figures in that order, so a column added to one must be added at the
 * same place in the other.
 */
#include "capture/spectrum_columns.h"

#include <cmath>
#include <cstdio>

#include "measurements/units.h"
#include "spectrum/levels.h"

namespace capture {
namespace {

// The fundamental's level: dBV for a channel in volts, dBFS for counts.
spectrum::LevelUnit LevelUnitOf(const measurements::ValueUnit& unit) {
  return unit.volts() ? spectrum::LevelUnit::Dbv : spectrum::LevelUnit::Dbfs;
}

std::string Number(double value) {
  return measurements::NumberText(value, 6);
}

}  // namespace

std::vector<std::string> SpectrumColumns(const formats::ChannelUnits& units) {
  std::vector<std::string> columns;
  for (std::size_t c = 0; c < 2; ++c) {
    const std::string name = c == 0 ? "INP1 " : "INP2 ";
    columns.push_back(name + "fundamental [Hz]");
    // The title carries the level's unit, so a change between volts and counts alters the header,
    // and RecordLog::Write then puts a new header row before the record's line.
    columns.push_back(name + "fundamental [" + spectrum::SymbolOf(LevelUnitOf(units[c])) + "]");
    for (const spectrum::FigureColumn& figure : spectrum::kFigureColumns) {
      columns.push_back(name + figure.name + " [" + figure.unit + "]");
    }
  }
  return columns;
}

std::vector<std::string> SpectrumValues(spectrum::SpectrumAnalyzer& analyzer,
                                        const KeptRecord& record,
                                        const formats::ChannelUnits& units) {
  std::vector<std::string> values;
  for (std::size_t c = 0; c < 2; ++c) {
    const auto figures = spectrum::FiguresOf(c == 0 ? record.data.inp1 : record.data.inp2,
                                             units[c].perCount, record.data.sampleRateHz,
                                             spectrum::WindowFunction::BlackmanHarris, analyzer);
    if (!figures.fundamental) {
      // One blank per column of this channel, the 2 being frequency and level; without them INP2's
      // values would slide under INP1's titles.
      values.insert(values.end(), 2 + spectrum::kFigureColumns.size(), "");
      continue;
    }
    const spectrum::Peak& fundamental = *figures.fundamental;
    // The width of one bin, which FrequencyDigits takes into account: 50 MHz over 32768 samples
    // gives about 1526 Hz.
    const double binHz = record.data.sampleRateHz / static_cast<double>(record.data.inp1.size());
    const double level =
        spectrum::LevelIn(fundamental.meanSquare, LevelUnitOf(units[c]), units[c].perCount);
    values.push_back(measurements::NumberText(
        fundamental.frequencyHz, spectrum::FrequencyDigits(fundamental.frequencyHz, binHz)));
    values.push_back(Number(level));
    for (const double figure : spectrum::FigureValues(figures)) {
      // An infinite or NaN figure leaves its cell blank but still takes its place in the row.
      values.push_back(std::isfinite(figure) ? Number(figure) : "");
    }
  }
  return values;
}

}  // namespace capture
