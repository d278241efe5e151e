#include "capture/spectrum_columns.h"

#include <cstdio>

#include "spectrum/converter_figures.h"

namespace capture {
namespace {

constexpr const char* kFigures[] = {"THD [dB]",   "THD+N [dB]", "SNR [dB]",
                                    "SINAD [dB]", "SFDR [dB]",  "ENOB [bits]"};

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

std::vector<std::string> SpectrumColumns(const formats::ChannelUnits& units) {
  std::vector<std::string> columns;
  for (std::size_t c = 0; c < 2; ++c) {
    const std::string name = c == 0 ? "INP1 " : "INP2 ";
    columns.push_back(name + "fundamental [Hz]");
    columns.push_back(name + "fundamental [" + (units[c].volts() ? "dBV" : "dBFS") + "]");
    for (const char* figure : kFigures) columns.push_back(name + figure);
  }
  return columns;
}

std::vector<std::string> SpectrumValues(spectrum::SpectrumAnalyzer& analyzer,
                                        const KeptRecord& record,
                                        const formats::ChannelUnits& units) {
  std::vector<std::string> values;
  for (std::size_t c = 0; c < 2; ++c) {
    const auto s = analyzer.Of(c == 0 ? record.data.inp1 : record.data.inp2, units[c].perCount,
                               record.data.sampleRateHz, spectrum::WindowFunction::BlackmanHarris);
    const auto figures = spectrum::FiguresOf(s);
    if (!figures) {
      values.insert(values.end(), 2 + std::size(kFigures), "");
      continue;
    }
    const double level = units[c].volts() ? spectrum::DbOf(figures->fundamental.meanSquare)
                                          : spectrum::DbfsOf(figures->fundamental.meanSquare);
    for (const double value :
         {figures->fundamental.frequencyHz, level, figures->thdDb, figures->thdPlusNDb,
          figures->snrDb, figures->sinadDb, figures->sfdrDb, figures->enob}) {
      values.push_back(Number(value));
    }
  }
  return values;
}

}  // namespace capture
