/*
 * Reads record files for the tool's commands and prints the measurements of each one as text or
 * CSV. The calibration units and read options are state shared by the whole process: main() sets
 * them once, and each later ReadFile() uses them, so the setters must run first. Measure() sends
 * every file through MeasureFile(), which reads it and computes the report, and then formats the
 * result. A file that cannot be read costs only its own output and turns the exit status to 1.
 */
#include "tools/record/measure_command.h"

#include <optional>

#include "formats/record_file.h"
#include "measurements/report.h"

namespace record_tool {

namespace {
formats::ChannelUnits calibrationUnits{};
// A file is analysed whole: only a replay through the card is cut to its memory.
formats::ReadOptions readOptions{{}, 0, formats::kAllSamples};
}  // namespace

formats::ChannelUnits CalibrationUnits() {
  return calibrationUnits;
}
void SetCalibrationUnits(const formats::ChannelUnits& units) {
  calibrationUnits = units;
}

void SetReadOptions(const formats::ReadOptions& options) {
  readOptions = options;
}

formats::ReadOptions ReadOptions() {
  return readOptions;
}

formats::ReadRecordFile ReadFile(const std::string& file, std::ostream& errors) {
  formats::ReadRecordFile read = formats::ReadRecord(file, CalibrationUnits(), readOptions);
  if (!read.record) {
    ReportUnreadable(file, read.problem, errors);
  } else {
    // Notices accompany a record that was read, so they go to `errors` without changing the exit
    // status.
    for (const std::string& notice : read.notices) {
      errors << "oscyloskop-record: " << file << ": " << notice << "\n";
    }
  }
  return read;
}

void ReportUnreadable(const std::string& file, const formats::NotARecord& why,
                      std::ostream& errors) {
  errors << "oscyloskop-record: " << file;
  // The place is optional: without one the message is "FILE: what", with no empty part between the
  // colons.
  if (!why.where.empty()) errors << ": " << why.where;
  errors << ": " << why.what << "\n";
}

namespace {

struct Measured {
  std::size_t samples = 0;
  // Empty when the file gives no rate; rateText is then empty too.
  std::optional<double> rateHz;
  std::string rateText;
  measurements::RecordReport report;
};

std::optional<Measured> MeasureFile(const std::string& file, std::ostream& errors) {
  const formats::ReadRecordFile read = ReadFile(file, errors);
  if (!read.record) return std::nullopt;
  Measured measured;
  measured.samples = read.record->inp1.size();
  // A rate of 0 stands for unknown. It leaves rateHz empty, and the measurement below is given 0
  // again through value_or().
  if (read.record->sampleRateHz > 0) {
    measured.rateHz = read.record->sampleRateHz;
    measured.rateText = formats::RateTextOf(read.record->sampleRateHz);
  }
  // Without a known rate, times cannot be told: the levels are still measured.
  measured.report = measurements::MeasureRecord(read.record->inp1, read.record->inp2,
                                                measured.rateHz.value_or(0), read.units);
  return measured;
}

}  // namespace

int Measure(const std::vector<std::string>& files, bool csv, std::ostream& out,
            std::ostream& errors) {
  int status = 0;
  // Starts empty, so the first readable file prints its header. It outlives unreadable files, so
  // one between two files of equal units does not repeat the header.
  std::string lastHeader;
  for (const std::string& file : files) {
    const std::optional<Measured> measured = MeasureFile(file, errors);
    if (!measured) {
      status = 1;
      continue;
    }
    if (csv) {
      // A file in other units than the one before starts a header of its own.
      std::vector<std::string> header{"file", "samples", "sample rate [Hz]"};
      for (auto& column : measurements::CsvColumns(measured->report)) header.push_back(column);
      const std::string headerLine = measurements::CsvLine(header);
      if (headerLine != lastHeader) {
        out << headerLine << "\n";
        lastHeader = headerLine;
      }
      std::vector<std::string> line{
          file, std::to_string(measured->samples),
          measured->rateHz ? measurements::CsvNumber(*measured->rateHz) : std::string()};
      for (auto& value : measurements::CsvValues(measured->report)) line.push_back(value);
      out << measurements::CsvLine(line) << "\n";
      continue;
    }
    const std::string rate =
        measured->rateHz ? measurements::FormatValue(measured->rateHz, measurements::Unit::Hertz) +
                               " (" + measured->rateText + ")"
                         : std::string("unknown (the file does not say)");
    // Compares the position in the list, not the name, so a file given twice still gets its
    // separating line.
    if (&file != &files.front()) out << "\n";
    out << measurements::BlockText(
        measured->report,
        {file, "samples: " + std::to_string(measured->samples) + ", sample rate: " + rate, ""},
        measurements::Language::English);
  }
  return status;
}

}  // namespace record_tool
