#include "capture/record_log.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>

#include "capture/spectrum_columns.h"
#include "errors/runtime_error.h"
#include "formats/record_time.h"
#include "measurements/report.h"

namespace capture {
namespace {

// A write of the writer thread that failed, with its file.
struct FailedWrite : std::runtime_error {
  FailedWrite(std::filesystem::path failedFile, const std::string& reason)
      : std::runtime_error(reason), file(std::move(failedFile)) {}
  std::filesystem::path file;
};

// Each file takes the same large blocks again: zlib's state for every member of a .sr (some
// 300 kB), libsndfile's, the file's bytes. With glibc's defaults the writer thread's heap hands
// them back after every file (a top over 128 kB trimmed, blocks of that size mapped and
// unmapped) and the next file faults them in and clears them again, some ninety page faults a
// .sr file. Sized once for the process: blocks up to 8 MB (a full-length record's bytes in any
// format are 1 MB at most) come from the heap, and up to 32 MB of it is kept when freed.
void KeepWriterMemory() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
  });
}

measurements::RecordReport Report(const KeptRecord& record, const formats::ChannelUnits& units) {
  return measurements::MeasureRecord(record.data.inp1, record.data.inp2,
                                     record.settings.sampleRateHz, units,
                                     acquisition::TriggerMarkerIndex(record.settings));
}

}  // namespace

std::string MeasurementsHeader(const formats::ChannelUnits& units, bool spectrum) {
  std::vector<std::string> columns{"record", "time"};
  measurements::RecordReport empty;
  empty.units = units;
  for (auto& column : measurements::CsvColumns(empty)) columns.push_back(column);
  if (spectrum) {
    for (auto& column : SpectrumColumns(units)) columns.push_back(column);
  }
  return measurements::CsvLine(columns);
}

// The last header row of an existing measurements log (the line starting "record,time,").
std::string LastHeaderIn(const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("record,time,", 0) == 0) last = line;
  }
  return last;
}

std::optional<std::size_t> RecordNumberOf(const std::string& name) {
  constexpr std::string_view kStart = "rekord-";
  if (name.rfind(kStart, 0) != 0) return std::nullopt;
  const std::size_t digits = name.find_first_not_of("0123456789", kStart.size());
  const std::size_t end = digits == std::string::npos ? name.size() : digits;
  if (end == kStart.size() || (end < name.size() && name[end] != '.')) return std::nullopt;
  std::size_t number = 0;
  const auto [at, error] = std::from_chars(name.data() + kStart.size(), name.data() + end, number);
  if (error == std::errc::result_out_of_range || number > kMostRecordNumber) {
    return kMostRecordNumber;
  }
  return number;
}

std::string MeasurementsLine(std::size_t number, const KeptRecord& record,
                             const formats::ChannelUnits& units,
                             spectrum::SpectrumAnalyzer* spectrum) {
  std::vector<std::string> fields{std::to_string(number),
                                  formats::IsoTimeOf(record.settings.capturedAt)};
  for (auto& value : measurements::CsvValues(Report(record, units))) fields.push_back(value);
  if (spectrum) {
    for (auto& value : SpectrumValues(*spectrum, record, units)) fields.push_back(value);
  }
  return measurements::CsvLine(fields);
}

RecordLog::RecordLog(LogSettings settings) : settings_(std::move(settings)) {
  KeepWriterMemory();
  std::error_code error;
  if (!std::filesystem::is_directory(settings_.folder, error) ||
      ::access(settings_.folder.c_str(), W_OK) != 0) {
    throw errors::RuntimeError(settings_.folder.string() + ": cannot keep records there: " +
                               std::strerror(error   ? error.value()
                                             : errno ? errno
                                                     : ENOTDIR));
  }
  if (settings_.measurements) {
    const bool fresh = !std::filesystem::exists(*settings_.measurements, error) ||
                       std::filesystem::file_size(*settings_.measurements, error) == 0;
    measurements_.reset(std::fopen(settings_.measurements->c_str(), "a"));
    if (!measurements_) {
      throw errors::RuntimeError(settings_.measurements->string() + ": " + std::strerror(errno));
    }
    if (fresh) {
      lastHeader_ = MeasurementsHeader(settings_.units, settings_.spectrum);
      std::fprintf(measurements_.get(), "%s\n", lastHeader_.c_str());
      std::fflush(measurements_.get());
    } else {
      lastHeader_ = LastHeaderIn(*settings_.measurements);
    }
  }
  // Numbered on after the records a run before left in the folder, of any number of digits.
  for (const auto& entry : std::filesystem::directory_iterator(settings_.folder, error)) {
    const std::string name = entry.path().filename().string();
    if (const auto number = RecordNumberOf(name)) {
      if (*number >= kMostRecordNumber) {
        throw errors::RuntimeError(settings_.folder.string() + ": " + name.substr(0, 60) +
                                   " is numbered too high to number new records after it");
      }
      firstNumber_ = std::max(firstNumber_, *number + 1);
    }
  }
  thread_ = std::thread([this] { Run(); });
}

RecordLog::~RecordLog() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::filesystem::path RecordLog::FileOf(std::size_t number) const {
  char name[32];
  std::snprintf(name, sizeof name, "rekord-%06zu%s", number,
                formats::ExtensionOf(settings_.format));
  return settings_.folder / name;
}

bool RecordLog::Keep(KeptRecord record) {
  const std::size_t number = firstNumber_ + taken_++;
  {
    std::lock_guard lock(mutex_);
    if (failure_ || queue_.size() >= settings_.queueLength) {
      ++dropped_;
      return false;
    }
    queue_.emplace_back(number, std::move(record));
  }
  changed_.notify_all();
  return true;
}

void RecordLog::Drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return (queue_.empty() && !busy_) || failure_.has_value(); });
}

std::optional<WriteFailure> RecordLog::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void RecordLog::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return;  // closing, all written
    auto [number, record] = std::move(queue_.front());
    queue_.pop_front();
    if (failure_) continue;  // nothing more is written after a failure
    busy_ = true;
    lock.unlock();
    std::optional<WriteFailure> failed;
    try {
      Write(number, record);
      ++written_;
    } catch (const FailedWrite& error) {
      failed = WriteFailure{error.file, error.what()};
    }
    lock.lock();
    busy_ = false;
    if (failed && !failure_) failure_ = failed;
    changed_.notify_all();
  }
}

void RecordLog::Write(std::size_t number, const KeptRecord& record) {
  const formats::ChannelUnits& units = record.units ? *record.units : settings_.units;
  const std::filesystem::path file = FileOf(number);
  try {
    if (settings_.write) {
      settings_.write(file, record.data, units, settings_.format);
    } else {
      formats::SaveNewRecordFile(QString::fromStdString(file.string()), record.data, units,
                                 settings_.format);
    }
  } catch (const std::exception& error) {
    throw FailedWrite(file, error.what());
  }
  if (measurements_) {
    std::string line =
        MeasurementsLine(number, record, units, settings_.spectrum ? &analyzer_ : nullptr) + "\n";
    if (const std::string header = MeasurementsHeader(units, settings_.spectrum);
        header != lastHeader_) {
      line = header + "\n" + line;  // the units changed: the rows after say so
      lastHeader_ = header;
    }
    if (std::fputs(line.c_str(), measurements_.get()) == EOF ||
        std::fflush(measurements_.get()) != 0) {
      throw FailedWrite(*settings_.measurements, std::strerror(errno));
    }
  }
}

}  // namespace capture
