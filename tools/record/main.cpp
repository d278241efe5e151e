// oscyloskop-record: what can be done with saved records from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "settings/calibration_file.h"
#include "tools/record/convert_command.h"
#include "tools/record/measure_command.h"

#ifndef OSCYLOSKOP_VERSION
#define OSCYLOSKOP_VERSION "0"
#endif

namespace {

constexpr char kUsage[] =
    "Usage: oscyloskop-record measure [--csv] FILE...\n"
    "       oscyloskop-record convert IN OUT [--csv-flavour comma|semicolon]\n"
    "\n"
    "Works with records saved by oscyloskop: results files (.txt, \"Zapisz wyniki\"), sigrok\n"
    "sessions (.sr), CSV (.csv) and WAV (.wav).\n"
    "\n"
    "  measure FILE...  both channels' minimum, maximum, peak-to-peak, mean, RMS, AC RMS,\n"
    "                   frequency, period, duty cycle, rise and fall time, the whole periods\n"
    "                   used and whether the channel was clipped; values in converter counts,\n"
    "                   times from the sample rate the file names. A block of text per file.\n"
    "  --csv            one CSV line per file instead, after a header row naming every column\n"
    "                   and its unit\n"
    "  convert IN OUT   the record in IN written in the format OUT's extension names: .sr,\n"
    "                   .csv, .wav or .txt\n"
    "  --csv-flavour F  comma (the default: commas, a decimal point) or semicolon (semicolons,\n"
    "                   a decimal comma, as a spreadsheet set to Polish opens it)\n"
    "  --version        show the version\n"
    "  --help           show this text\n"
    "\n"
    "Files in volts are read with the calibration kept in ~/.config/oscyloskop/kalibracja.ini.\n"
    "Errors are said as \"oscyloskop-record: FILE: reason\" (with the line or sample where it\n"
    "helps). Exit status: 0 done, 1 a file could not be read or written (measure still\n"
    "measures the others), 2 wrong usage.\n";

int Usage(const std::string& why) {
  std::cerr << "oscyloskop-record: " << why << "\n\n" << kUsage;
  return 2;
}

// The operator's calibration, for files whose values are in volts: the range "zakres nap.
// wej." off's volts per count (a file does not say its range) and the probes.
void LoadCalibration() {
  const measurements::Calibration calibration =
      settings::LoadCalibration(settings::DefaultCalibrationFile());
  record_tool::SetCalibrationUnits(measurements::UnitsFor(calibration, false));
}

int Convert(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  formats::CsvFlavour flavour = formats::CsvFlavour::Comma;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--csv-flavour" || argument.rfind("--csv-flavour=", 0) == 0) {
      const std::string value = argument == "--csv-flavour"
                                    ? (i + 1 < arguments.size() ? arguments[++i] : "")
                                    : argument.substr(14);
      if (value == "comma") {
        flavour = formats::CsvFlavour::Comma;
      } else if (value == "semicolon") {
        flavour = formats::CsvFlavour::Semicolon;
      } else {
        return Usage("--csv-flavour takes comma or semicolon, not '" + value + "'");
      }
    } else if (argument.rfind("--", 0) == 0) {
      return Usage("unknown option: '" + argument + "'");
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 2) return Usage("convert needs an input and an output file");
  LoadCalibration();
  return record_tool::Convert(files[0], files[1], flavour, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) return Usage("no command given");
  if (arguments[0] == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (arguments[0] == "--version") {
    std::cout << "oscyloskop-record " << OSCYLOSKOP_VERSION << "\n";
    return 0;
  }
  if (arguments[0] == "convert") return Convert(arguments);
  if (arguments[0] != "measure") return Usage("unknown command: '" + arguments[0] + "'");
  bool csv = false;
  std::vector<std::string> files;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--csv") {
      csv = true;
    } else if (arguments[i].rfind("--", 0) == 0) {
      return Usage("unknown option: '" + arguments[i] + "'");
    } else {
      files.push_back(arguments[i]);
    }
  }
  if (files.empty()) return Usage("measure needs at least one file");
  LoadCalibration();
  return record_tool::Measure(files, csv, std::cout, std::cerr);
}
