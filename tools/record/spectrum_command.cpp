#include "tools/record/spectrum_command.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>

#include "measurements/report.h"
#include "spectrum/converter_figures.h"
#include "tools/record/measure_command.h"

namespace record_tool {
namespace {

const char* UnitText(LevelUnit unit) {
  switch (unit) {
    case LevelUnit::Dbv:
      return "dBV";
    case LevelUnit::Dbfs:
      return "dBFS";
    case LevelUnit::Vrms:
      return "V";
  }
  return "";
}

// A mean square in the unit asked; `perCount` the channel's volts per count (1 for counts).
double Level(double meanSquare, LevelUnit unit, double perCount) {
  switch (unit) {
    case LevelUnit::Dbv:
      return spectrum::DbOf(meanSquare);
    case LevelUnit::Vrms:
      return std::sqrt(meanSquare);
    case LevelUnit::Dbfs:
      return spectrum::DbfsOf(meanSquare / (perCount * perCount));
  }
  return 0;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

struct Figure {
  const char* name;
  const char* unit;
};
constexpr Figure kFigures[] = {{"THD", "dB"},   {"THD+N", "dB"}, {"SNR", "dB"},
                               {"SINAD", "dB"}, {"SFDR", "dB"},  {"ENOB", "bits"}};
constexpr std::size_t kFigureCount = std::size(kFigures);

}  // namespace

int Spectrum(const std::vector<std::string>& files, const SpectrumRequest& request,
             std::ostream& out, std::ostream& errors) {
  int status = 0;
  bool headerWritten = false;
  spectrum::SpectrumAnalyzer analyzer;
  for (const std::string& file : files) {
    const formats::ReadRecordFile read = ReadFile(file, errors);
    if (!read.record) {
      status = 1;
      continue;
    }
    const bool volts = read.units[0].volts() || read.units[1].volts();
    const LevelUnit unit = request.unit.value_or(volts ? LevelUnit::Dbv : LevelUnit::Dbfs);
    if (unit != LevelUnit::Dbfs && !volts) {
      errors << "oscyloskop-record: " << file
             << ": the record is in converter counts: " << UnitText(unit)
             << " needs volts (give --unit dBFS)\n";
      status = 1;
      continue;
    }
    const double rate = read.record->sampleRateHz;
    std::array<spectrum::Spectrum, 2> spectra;
    for (std::size_t c = 0; c < 2; ++c) {
      spectra[c] = analyzer.Of(c == 0 ? read.record->inp1 : read.record->inp2,
                               read.units[c].perCount, rate, request.window);
    }
    const std::string frequencyColumn = rate > 0 ? "frequency [Hz]" : "frequency [bins]";
    if (request.bins) {
      out << measurements::CsvLine({frequencyColumn, std::string("INP1 [") + UnitText(unit) + "]",
                                    std::string("INP2 [") + UnitText(unit) + "]"})
          << "\n";
      for (std::size_t k = 0; k < spectra[0].power.size(); ++k) {
        const double at =
            rate > 0 ? static_cast<double>(k) * spectra[0].binHz : static_cast<double>(k);
        out << Number(at) << "," << Number(Level(spectra[0].power[k], unit, read.units[0].perCount))
            << "," << Number(Level(spectra[1].power[k], unit, read.units[1].perCount)) << "\n";
      }
      continue;
    }
    for (std::size_t c = 0; c < 2; ++c) {
      const std::string channel = c == 0 ? "INP1" : "INP2";
      const auto figures = spectrum::FiguresOf(spectra[c]);
      std::vector<std::string> values;
      if (figures) {
        values = {Number(rate > 0 ? figures->fundamental.frequencyHz : figures->fundamental.bin),
                  Number(Level(figures->fundamental.meanSquare, unit, read.units[c].perCount)),
                  Number(figures->thdDb),
                  Number(figures->thdPlusNDb),
                  Number(figures->snrDb),
                  Number(figures->sinadDb),
                  Number(figures->sfdrDb),
                  Number(figures->enob)};
      }
      if (request.csv) {
        if (!headerWritten) {
          std::vector<std::string> header{"file", "channel", "window",
                                          "fundamental " + frequencyColumn,
                                          std::string("fundamental [") + UnitText(unit) + "]"};
          for (const Figure& figure : kFigures) {
            header.push_back(std::string(figure.name) + " [" + figure.unit + "]");
          }
          out << measurements::CsvLine(header) << "\n";
          headerWritten = true;
        }
        std::vector<std::string> line{file, channel, std::string(spectrum::NameOf(request.window))};
        if (values.empty()) values.assign(2 + kFigureCount, "");
        line.insert(line.end(), values.begin(), values.end());
        out << measurements::CsvLine(line) << "\n";
        continue;
      }
      out << file << " " << channel << " (" << spectrum::NameOf(request.window) << "): ";
      if (!figures) {
        out << "no fundamental (the channel is flat)\n";
        continue;
      }
      out << "fundamental " << values[0] << (rate > 0 ? " Hz" : " bins") << " at " << values[1]
          << " " << UnitText(unit);
      for (std::size_t k = 0; k < kFigureCount; ++k) {
        out << ", " << kFigures[k].name << " " << values[2 + k] << " " << kFigures[k].unit;
      }
      out << "\n";
    }
  }
  return status;
}

}  // namespace record_tool
