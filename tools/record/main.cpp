// oscyloskop-record: what can be done with saved records from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "tools/record/measure_command.h"

#ifndef OSCYLOSKOP_VERSION
#define OSCYLOSKOP_VERSION "0"
#endif

namespace {

constexpr char kUsage[] =
    "Usage: oscyloskop-record measure [--csv] FILE...\n"
    "\n"
    "Works with records saved by oscyloskop (\"Zapisz wyniki\").\n"
    "\n"
    "  measure FILE...  both channels' minimum, maximum, peak-to-peak, mean, RMS, AC RMS,\n"
    "                   frequency, period, duty cycle, rise and fall time, the whole periods\n"
    "                   used and whether the channel was clipped; values in converter counts,\n"
    "                   times from the sample rate the file names. A block of text per file.\n"
    "  --csv            one CSV line per file instead, after a header row naming every column\n"
    "                   and its unit\n"
    "  --version        show the version\n"
    "  --help           show this text\n"
    "\n"
    "Exit status: 0 when every file was measured, 2 for a file that could not be read (named\n"
    "with its line and the reason; the others are still measured) or wrong usage.\n";

int Usage(const std::string& why) {
  std::cerr << "oscyloskop-record: " << why << "\n\n" << kUsage;
  return 2;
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
  return record_tool::Measure(files, csv, std::cout, std::cerr);
}
