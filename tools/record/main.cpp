// oscyloskop-record: what can be done with saved records from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "command_line/option_table.h"
#include "settings/calibration_file.h"
#include "tools/record/convert_command.h"
#include "tools/record/measure_command.h"
#include "tools/record/spectrum_command.h"

#ifndef OSCYLOSKOP_VERSION
// Lets the program compile when the build defines no version; --version then prints 0.
#define OSCYLOSKOP_VERSION "0"
#endif

namespace {

using command_line::Option;
using command_line::Takes;

// What the command line asks for.
struct Request {
  // The --csv of `measure` only. `spectrum` has a flag of its own inside its SpectrumRequest, so
  // the two commands do not share this one.
  bool csv = false;
  record_tool::SpectrumRequest spectrum;
  formats::CsvFlavour flavour = formats::CsvFlavour::Comma;
  formats::ReadOptions part{{}, 0, formats::kAllSamples};  // the whole file, from --from on
  // The arguments that are not options, in the order given: for `convert` the input and then the
  // output, for the other commands the files to read.
  std::vector<std::string> files;
};

// As in the other tables here, the handler holds a reference to `r`, so the Request must outlive
// the returned options. An empty string means the option was accepted; any other text is the
// complaint that main() passes to Usage().
std::vector<Option> MeasureOptions(Request& r) {
  return {{"--csv", Takes::Nothing, "",
           "one CSV line per file instead, after a header row naming every column\nand its unit",
           [&r](const std::string&) {
             r.csv = true;
             return std::string();
           }}};
}

std::vector<Option> ConvertOptions(Request& r) {
  return {{"--csv-flavour", Takes::Value, "F",
           "comma (the default: commas, a decimal point) or semicolon (semicolons,\na decimal "
           "comma, as a spreadsheet set to Polish opens it)",
           [&r](const std::string& value) {
             // The comparison is exact, so "Comma" or an empty value ends in the complaint below
             // and leaves the default flavour in place.
             if (value == "comma") {
               r.flavour = formats::CsvFlavour::Comma;
             } else if (value == "semicolon") {
               r.flavour = formats::CsvFlavour::Semicolon;
             } else {
               return "--csv-flavour takes comma or semicolon, not '" + value + "'";
             }
             return std::string();
           }}};
}

std::vector<Option> SpectrumOptions(Request& r) {
  return {{"--window", Takes::Value, "NAME",
           "rectangular, hann, hamming, blackman-harris (the default) or flat-top",
           [&r](const std::string& value) {
             // Empty for a name that is not a known window. The check comes before the assignment,
             // so the window in the request is replaced only by a valid one.
             const auto window = spectrum::WindowNamed(value);
             if (!window) {
               return "--window takes rectangular, hann, hamming, blackman-harris or flat-top, "
                      "not '" +
                      value + "'";
             }
             r.spectrum.window = *window;
             return std::string();
           }},
          {"--unit", Takes::Value, "U",
           "dBV, Vrms (a record in volts; dBV its default) or dBFS (0 dBFS: a\n"
           "full-scale sine; the default for counts)",
           [&r](const std::string& value) {
             // The unit stays unset unless one of these three is given. Spectrum() then picks a
             // default for each file, dBV for volts and dBFS for counts, so an unset unit must not
             // be filled in here.
             if (value == "dBV") {
               r.spectrum.unit = record_tool::LevelUnit::Dbv;
             } else if (value == "dBFS") {
               r.spectrum.unit = record_tool::LevelUnit::Dbfs;
             } else if (value == "Vrms") {
               r.spectrum.unit = record_tool::LevelUnit::Vrms;
             } else {
               return "--unit takes dBV, dBFS or Vrms, not '" + value + "'";
             }
             return std::string();
           }},
          {"--csv", Takes::Nothing, "",
           "one CSV line per file and channel, after a header row with the units",
           [&r](const std::string&) {
             r.spectrum.csv = true;
             return std::string();
           }},
          {"--bins", Takes::Nothing, "",
           "every bin instead, as CSV: its frequency and both channels' levels",
           [&r](const std::string&) {
             // Spectrum() looks at this flag before its csv flag, so with both given every bin is
             // printed and the figures are not.
             r.spectrum.bins = true;
             return std::string();
           }}};  // namespace
}

// What of each file is read, in every command.
std::vector<Option> PartOptions(Request& r) {
  // main() adds these to the table of whichever command is run. What they store reaches the
  // readers through SetReadOptions(), not through the command's own parameters.
  return {{"--channels", Takes::Value, "A[,B]",
           "the file's channels taken as INP1 and INP2 (one: INP2 is 0); without\nit those named "
           "INP1 and INP2, else the first two",
           [&r](const std::string& value) {
             // Gives no list when the value is not one or two names; the channels of the request
             // then stay empty, which means the default choice.
             const auto names = formats::ChannelNamesOf(value);
             if (!names)
               return "--channels takes one or two names, as A or A,B, not '" + value + "'";
             r.part.channels = *names;
             return std::string();
           }},
          {"--from", Takes::Value, "N",
           "the file's sample to start at (0); every sample from there to the\nfile's end is "
           "taken",
           [&r](const std::string& value) {
             const auto from = formats::SampleNumberOf(value);
             if (!from) return "--from takes a sample number, not '" + value + "'";
             // Only the start is set. The length keeps its initial kAllSamples, so --from 1000
             // takes everything from sample 1000 to the end.
             r.part.from = *from;
             return std::string();
           }}};
}

// Takes the first list by value, so it can be extended and returned without touching the caller's.
// The copied handlers still refer to the same Request.
std::vector<Option> With(std::vector<Option> options, const std::vector<Option>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

std::string UsageText() {
  // Only gives the option tables something to refer to while the help is built; no command sees
  // it.
  Request unused;
  // Matches the lines written by hand below, whose descriptions start after 19 characters: two
  // spaces, the 15 of "measure FILE..." and two more spaces. Changing it means realigning those
  // lines.
  constexpr std::size_t kColumn = 19;
  return "Usage: oscyloskop-record measure [--csv] [--channels A[,B]] [--from N] FILE...\n"
         "       oscyloskop-record convert IN OUT [--csv-flavour comma|semicolon]\n"
         "                                [--channels A[,B]] [--from N]\n"
         "       oscyloskop-record spectrum [--window NAME] [--unit dBV|dBFS|Vrms] [--csv | "
         "--bins]\n"
         "                                 [--channels A[,B]] [--from N] FILE...\n"
         "\n"
         "Works with records saved by oscyloskop and by other tools: results files (.txt, "
         "\"Zapisz\n"
         "wyniki\"), sigrok sessions (.sr), CSV (.csv) and WAV (.wav).\n"
         "\n"
         "  measure FILE...  both channels' minimum, maximum, peak-to-peak, mean, RMS, AC RMS,\n"
         "                   frequency, period, duty cycle, rise and fall time, the whole periods\n"
         "                   used and whether the channel was clipped; values in the file's volts\n"
         "                   when it gives them, else in converter counts, times from the sample\n"
         "                   rate the file names. A block of text per file.\n" +
         command_line::Help(MeasureOptions(unused), kColumn) +
         "  convert IN OUT   the record in IN written in the format OUT's extension names: .sr,\n"
         "                   .csv, .wav or .txt (the card's record: 32768 samples at most)\n" +
         command_line::Help(ConvertOptions(unused), kColumn) +
         "  spectrum FILE... each channel's fundamental (frequency between bins, level) and THD\n"
         "                   (harmonics 2 to 10, aliased ones folded back), THD+N, SNR, SINAD,\n"
         "                   SFDR and ENOB = (SINAD - 1.76) / 6.02, as IEEE 1241 defines them\n" +
         command_line::Help(SpectrumOptions(unused), kColumn) +
         command_line::Help(PartOptions(unused), kColumn) +
         "  --version        show the version\n"
         "  --help           show this text\n"
         "\n"
         "Every sample of a file is taken, from --from on, however long the file.\n"
         "Values that are not converter counts (another tool's volts or floats) are scaled so "
         "each\n"
         "channel's largest magnitude is 2047 counts, and said so. This program's older CSV files "
         "in\n"
         "volts are read with the calibration kept in ~/.config/oscyloskop/kalibracja.ini.\n"
         "Errors are said as \"oscyloskop-record: FILE: reason\" (with the line or sample where "
         "it\n"
         "helps). Exit status: 0 done, 1 a file could not be read or written (measure still\n"
         "measures the others), 2 wrong usage.\n";
}

// Complaint and usage text both go to standard error, so redirected results stay free of them;
// --help prints the same text to standard output. The return value is the exit status for wrong
// usage.
int Usage(const std::string& why) {
  std::cerr << "oscyloskop-record: " << why << "\n\n" << UsageText();
  return 2;
}

// The operator's calibration, for this program's older CSV files in volts: the range "zakres
// nap. wej." off's volts per count (a file does not say its range) and the probes.
void LoadCalibration() {
  const measurements::Calibration calibration =
      settings::LoadCalibration(settings::DefaultCalibrationFile());
  // Kept in measure_command.cpp, where ReadFile() picks it up for each file of any command.
  record_tool::SetCalibrationUnits(measurements::UnitsFor(calibration, false));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // From here on arguments[0] exists, which the tests below rely on.
  if (arguments.empty()) return Usage("no command given");
  // This and --version are recognised only as the first argument; the commands' option tables do
  // not hold them.
  if (arguments[0] == "--help") {
    std::cout << UsageText();
    return 0;
  }
  if (arguments[0] == "--version") {
    std::cout << "oscyloskop-record " << OSCYLOSKOP_VERSION << "\n";
    return 0;
  }
  const std::string& command = arguments[0];
  // Checked before a table is chosen, because the choice below treats whatever is neither
  // `convert` nor `spectrum` as `measure`.
  if (command != "convert" && command != "measure" && command != "spectrum") {
    return Usage("unknown command: '" + command + "'");
  }
  Request request;
  // Both tables refer to the same `request`, which therefore has to be declared before them and is
  // filled while the arguments are parsed.
  const std::vector<Option> options = With(command == "convert"    ? ConvertOptions(request)
                                           : command == "spectrum" ? SpectrumOptions(request)
                                                                   : MeasureOptions(request),
                                           PartOptions(request));
  if (const std::string complaint =
          command_line::Parse({arguments.begin() + 1, arguments.end()}, options, &request.files);
      !complaint.empty()) {
    return Usage(complaint);
  }
  // This and SetReadOptions() must run before the commands: ReadFile() takes the units and the
  // part from that shared state. The options must also be parsed first, or --channels and --from
  // would not be in request.part.
  LoadCalibration();
  record_tool::SetReadOptions(request.part);
  if (command == "spectrum") {
    if (request.files.empty()) return Usage("spectrum needs at least one file");
    return record_tool::Spectrum(request.files, request.spectrum, std::cout, std::cerr);
  }
  if (command == "convert") {
    // Exactly two: a third name is refused rather than ignored, so a shell pattern matching
    // several files does not write over the second.
    if (request.files.size() != 2) return Usage("convert needs an input and an output file");
    return record_tool::Convert(request.files[0], request.files[1], request.flavour, std::cerr);
  }
  // Only `measure` is left here, as the other two commands have returned.
  if (request.files.empty()) return Usage("measure needs at least one file");
  return record_tool::Measure(request.files, request.csv, std::cout, std::cerr);
}
