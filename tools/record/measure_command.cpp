#include "tools/record/measure_command.h"

#include <optional>

#include "card/control_word.h"
#include "measurements/report.h"
#include "results/saved_record.h"

namespace record_tool {
namespace {

struct Measured {
  std::size_t samples = 0;
  std::optional<double> rateHz;
  std::string rateText;
  measurements::RecordReport report;
};

std::optional<Measured> MeasureFile(const std::string& file, std::ostream& errors) {
  const results::ReadRecord read = results::ReadSavedRecord(file);
  if (!read.record) {
    errors << "oscyloskop-record: " << file;
    if (read.problem.line > 0) errors << ":" << read.problem.line;
    errors << ": " << read.problem.what << "\n";
    return std::nullopt;
  }
  std::vector<std::int32_t> inp1, inp2;
  for (const card::SamplePair& pair : read.record->samples) {
    inp1.push_back(pair.channel1);
    inp2.push_back(pair.channel2);
  }
  Measured measured;
  measured.samples = inp1.size();
  measured.rateText = read.record->rateText;
  measured.rateHz = card::RateHzOfText(measured.rateText);
  // Without a known rate, times cannot be told: the levels are still measured.
  measured.report = measurements::MeasureRecord(inp1, inp2, measured.rateHz.value_or(0));
  return measured;
}

}  // namespace

int Measure(const std::vector<std::string>& files, bool csv, std::ostream& out,
            std::ostream& errors) {
  int status = 0;
  bool headerWritten = false;
  for (const std::string& file : files) {
    const std::optional<Measured> measured = MeasureFile(file, errors);
    if (!measured) {
      status = 2;
      continue;
    }
    if (csv) {
      if (!headerWritten) {
        std::vector<std::string> header{"file", "samples", "sample rate [Hz]"};
        for (auto& column : measurements::CsvColumns(measured->report)) header.push_back(column);
        out << measurements::CsvLine(header) << "\n";
        headerWritten = true;
      }
      std::vector<std::string> line{
          file, std::to_string(measured->samples),
          measured->rateHz ? measurements::CsvNumber(*measured->rateHz) : std::string()};
      for (auto& value : measurements::CsvValues(measured->report)) line.push_back(value);
      out << measurements::CsvLine(line) << "\n";
      continue;
    }
    const std::string rate =
        measured->rateHz
            ? measurements::FormatValue(measured->rateHz, "Hz") + " (" + measured->rateText + ")"
            : std::string("unknown (no \"Czestotliwosc probkowania\" line)");
    if (&file != &files.front()) out << "\n";
    out << measurements::BlockText(
        measured->report,
        {file, "samples: " + std::to_string(measured->samples) + ", sample rate: " + rate, ""},
        measurements::Language::English);
  }
  return status;
}

}  // namespace record_tool
