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
    "Usage: oscyloskop-record measure [--csv] [--channels A[,B]] [--from N] FILE...\n"
    "       oscyloskop-record convert IN OUT [--csv-flavour comma|semicolon]\n"
    "                                [--channels A[,B]] [--from N]\n"
    "\n"
    "Works with records saved by oscyloskop and by other tools: results files (.txt, \"Zapisz\n"
    "wyniki\"), sigrok sessions (.sr), CSV (.csv) and WAV (.wav).\n"
    "\n"
    "  measure FILE...  both channels' minimum, maximum, peak-to-peak, mean, RMS, AC RMS,\n"
    "                   frequency, period, duty cycle, rise and fall time, the whole periods\n"
    "                   used and whether the channel was clipped; values in the file's volts\n"
    "                   when it gives them, else in converter counts, times from the sample\n"
    "                   rate the file names. A block of text per file.\n"
    "  --csv            one CSV line per file instead, after a header row naming every column\n"
    "                   and its unit\n"
    "  convert IN OUT   the record in IN written in the format OUT's extension names: .sr,\n"
    "                   .csv, .wav or .txt\n"
    "  --csv-flavour F  comma (the default: commas, a decimal point) or semicolon (semicolons,\n"
    "                   a decimal comma, as a spreadsheet set to Polish opens it)\n"
    "  --channels A[,B] the file's channels taken as INP1 and INP2 (one: INP2 is 0); without\n"
    "                   it those named INP1 and INP2, else the first two\n"
    "  --from N         the file's sample to start at (0); 32768 samples at most are taken\n"
    "  --version        show the version\n"
    "  --help           show this text\n"
    "\n"
    "Values that are not converter counts (another tool's volts or floats) are scaled so each\n"
    "channel's largest magnitude is 2047 counts, and said so. This program's older CSV files in\n"
    "volts are read with the calibration kept in ~/.config/oscyloskop/kalibracja.ini.\n"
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

// --channels and --from, in either command: true when `arguments[i]` was one of them, with
// `why` set when its value is wrong.
bool ReadOption(const std::vector<std::string>& arguments, std::size_t& i,
                formats::ReadOptions& options, std::string& why) {
  const std::string& argument = arguments[i];
  for (const std::string option : {"--channels", "--from"}) {
    if (argument != option && argument.rfind(option + "=", 0) != 0) continue;
    const bool separate = argument == option;
    if (separate && i + 1 >= arguments.size()) {
      why = option + " needs a value";
      return true;
    }
    const std::string value = separate ? arguments[++i] : argument.substr(option.size() + 1);
    if (option == "--channels") {
      const auto names = formats::ChannelNamesOf(value);
      if (!names) why = "--channels takes one or two names, as A or A,B, not '" + value + "'";
      if (names) options.channels = *names;
    } else {
      const auto from = formats::SampleNumberOf(value);
      if (!from) why = "--from takes a sample number, not '" + value + "'";
      if (from) options.from = *from;
    }
    return true;
  }
  return false;
}

int Convert(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  formats::CsvFlavour flavour = formats::CsvFlavour::Comma;
  formats::ReadOptions part;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string why;
    if (ReadOption(arguments, i, part, why)) {
      if (!why.empty()) return Usage(why);
    } else if (argument == "--csv-flavour" || argument.rfind("--csv-flavour=", 0) == 0) {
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
  record_tool::SetReadOptions(part);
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
  formats::ReadOptions part;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string why;
    if (ReadOption(arguments, i, part, why)) {
      if (!why.empty()) return Usage(why);
    } else if (arguments[i] == "--csv") {
      csv = true;
    } else if (arguments[i].rfind("--", 0) == 0) {
      return Usage("unknown option: '" + arguments[i] + "'");
    } else {
      files.push_back(arguments[i]);
    }
  }
  if (files.empty()) return Usage("measure needs at least one file");
  LoadCalibration();
  record_tool::SetReadOptions(part);
  return record_tool::Measure(files, csv, std::cout, std::cerr);
}
