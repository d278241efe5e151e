// oscyloskop-capture's command line: every setting the window has, and what to keep.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/record_file.h"
#include "session/acquisition_session.h"

namespace capture_tool {

struct CaptureOptions {
  std::uint32_t konfig = 0;        // the control word the settings make
  std::uint16_t lastIndex = 1023;  // samples read and kept: lastIndex + 1
  std::optional<std::uint64_t> count;
  std::optional<double> duration;  // seconds
  std::filesystem::path output = ".";
  formats::Format format = formats::Format::Sigrok;
  std::optional<std::filesystem::path> measurements;
  session::Source source;      // --simulate, --replay, --channels, --from
  bool rateGiven = false;      // --rate was given; else a replay takes its file's rate
  bool counts = false;         // converter counts, whatever the operator's calibration
  bool spectrum = false;       // the measurements log gains the spectrum figures
  std::optional<int> average;  // one record kept per this many, their average
  bool help = false;
  bool version = false;
};

struct ParsedCapture {
  std::optional<CaptureOptions> options;
  std::string error;  // names the option and the values it takes
};

ParsedCapture ParseCaptureOptions(const std::vector<std::string>& arguments);

// The --help text, its options from the same table the command line is read with.
std::string CaptureUsage();

}  // namespace capture_tool
