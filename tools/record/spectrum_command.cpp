/*
 * Computes the spectrum of both channels of each record file and prints either every bin or the
 * converter figures, as text or CSV. Each file is read through ReadFile(), so the units and read
 * options set in measure_command.cpp apply. The level unit is settled per file, after which --bins
 * takes one path and the figures another. A file that cannot be read, or whose counts cannot give
 * the unit asked for, is reported and skipped, and the exit status becomes 1.
 */
#include "tools/record/spectrum_command.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>

#include "measurements/report.h"
#include "measurements/units.h"
#include "spectrum/converter_figures.h"
#include "tools/record/measure_command.h"

namespace record_tool {
namespace {

// Shared by levels, figures and the bins' positions. The fundamental's frequency does not use it,
// as its digits depend on the bin width.
std::string Number(double value) {
  return measurements::NumberText(value, 6);
}

}  // namespace

int Spectrum(const std::vector<std::string>& files, const SpectrumRequest& request,
             std::ostream& out, std::ostream& errors) {
  int status = 0;
  std::string lastHeader;
  spectrum::SpectrumAnalyzer analyzer;
  for (const std::string& file : files) {
    const formats::ReadRecordFile read = ReadFile(file, errors);
    if (!read.record) {
      status = 1;
      continue;
    }
    // One channel in volts is enough to treat the whole record as volts.
    const bool volts = read.units[0].volts() || read.units[1].volts();
    const LevelUnit unit = request.unit.value_or(volts ? LevelUnit::Dbv : LevelUnit::Dbfs);
    // Only a unit asked for with --unit can fail here: the default for a record in counts is dBFS,
    // which needs no volts.
    if (unit != LevelUnit::Dbfs && !volts) {
      errors << "oscyloskop-record: " << file
             << ": the record is in converter counts: " << spectrum::SymbolOf(unit)
             << " needs volts (give --unit dBFS)\n";
      status = 1;
      continue;
    }
    const double rate = read.record->sampleRateHz;
    const std::string frequencyColumn = rate > 0 ? "frequency [Hz]" : "frequency [bins]";
    // Comes before the CSV test, so --bins wins over --csv. Each file gets its own header, without
    // the comparison used for the figures.
    if (request.bins) {
      // Both channels' spectra, only here: the figures need no more than a bin's width, and a
      // long record's spectra are large.
      std::array<spectrum::Spectrum, 2> spectra;
      for (std::size_t c = 0; c < 2; ++c) {
        spectra[c] = analyzer.Of(c == 0 ? read.record->inp1 : read.record->inp2,
                                 read.units[c].perCount, rate, request.window);
      }
      out << measurements::CsvLine({frequencyColumn,
                                    std::string("INP1 [") + spectrum::SymbolOf(unit) + "]",
                                    std::string("INP2 [") + spectrum::SymbolOf(unit) + "]"})
          << "\n";
      // The bound is INP1's bin count and indexes both spectra, so it relies on the two channels
      // having the same number of samples.
      for (std::size_t k = 0; k < spectra[0].power.size(); ++k) {
        const double at =
            rate > 0 ? static_cast<double>(k) * spectra[0].binHz : static_cast<double>(k);
        out << Number(at) << ","
            << Number(spectrum::LevelIn(spectra[0].power[k], unit, read.units[0].perCount)) << ","
            << Number(spectrum::LevelIn(spectra[1].power[k], unit, read.units[1].perCount)) << "\n";
      }
      continue;
    }
    // A bin's width is the rate over the number of samples: 1000000 Hz and 32768 samples give
    // about 30.5 Hz. Without a rate the unit is the bin itself, hence 1.
    const double binHz = rate > 0 ? rate / static_cast<double>(read.record->inp1.size()) : 1;
    for (std::size_t c = 0; c < 2; ++c) {
      const std::string channel = c == 0 ? "INP1" : "INP2";
      const spectrum::ConverterFigures figures =
          spectrum::FiguresOf(c == 0 ? read.record->inp1 : read.record->inp2,
                              read.units[c].perCount, rate, request.window, analyzer);
      // Empty when there is no fundamental. Otherwise the frequency is at 0, the level at 1 and
      // the figures from 2 on, in the order of kFigureColumns; both outputs below depend on that
      // layout.
      std::vector<std::string> values;
      if (figures.fundamental) {
        const spectrum::Peak& fundamental = *figures.fundamental;
        const double at = rate > 0 ? fundamental.frequencyHz : fundamental.bin;
        values = {measurements::NumberText(at, spectrum::FrequencyDigits(at, binHz)),
                  Number(spectrum::LevelIn(fundamental.meanSquare, unit, read.units[c].perCount))};
        for (const double figure : spectrum::FigureValues(figures)) {
          // A figure that is not finite becomes an empty string, which keeps its place in the
          // list: an empty CSV field, or "below the noise" in the text.
          values.push_back(std::isfinite(figure) ? Number(figure) : "");
        }
      }
      if (request.csv) {
        // A file in other units than the one before starts a header of its own.
        std::vector<std::string> header{
            "file", "channel", "window", "fundamental " + frequencyColumn,
            std::string("fundamental [") + spectrum::SymbolOf(unit) + "]"};
        for (const spectrum::FigureColumn& figure : spectrum::kFigureColumns) {
          header.push_back(std::string(figure.name) + " [" + figure.unit + "]");
        }
        header.push_back("withheld");
        const std::string headerLine = measurements::CsvLine(header);
        // Kept across channels and files, so INP2 follows INP1 without a second header.
        if (headerLine != lastHeader) {
          out << headerLine << "\n";
          lastHeader = headerLine;
        }
        std::vector<std::string> line{file, channel, std::string(spectrum::NameOf(request.window))};
        // Without a fundamental the frequency, the level and every figure are left blank, so that
        // the reason still lands in the "withheld" column.
        if (values.empty()) values.assign(2 + spectrum::kFigureColumns.size(), "");
        line.insert(line.end(), values.begin(), values.end());
        line.push_back(spectrum::WithheldText(figures));
        out << measurements::CsvLine(line) << "\n";
        continue;
      }
      out << file << " " << channel << " (" << spectrum::NameOf(request.window) << "): ";
      if (!figures.fundamental) {
        out << "no fundamental: " << spectrum::WithheldText(figures) << "\n";
        continue;
      }
      out << "fundamental " << values[0] << (rate > 0 ? " Hz" : " bins") << " at " << values[1]
          << " " << spectrum::SymbolOf(unit);
      // The fundamental was found but the other figures do not hold, so the line ends with the
      // reason instead of listing them.
      if (!figures.resolved()) {
        out << "; no figures: " << spectrum::WithheldText(figures) << "\n";
        continue;
      }
      for (std::size_t k = 0; k < spectrum::kFigureColumns.size(); ++k) {
        const spectrum::FigureColumn& figure = spectrum::kFigureColumns[k];
        // Only THD can be empty in figures that hold: harmonics below the noise.
        out << ", " << figure.name << " "
            << (values[2 + k].empty() ? "below the noise" : values[2 + k] + " " + figure.unit);
      }
      out << "\n";
    }
  }
  return status;
}

}  // namespace record_tool
