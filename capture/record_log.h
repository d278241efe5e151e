// Every record kept on disk, written by a thread of its own so that writing never holds up the
// card: a bounded queue, numbered files written complete or not at all, a CSV line of
// measurements per record, and a count of the records dropped when the disk falls behind.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "capture/kept_record.h"
#include "formats/record_file.h"
#include "spectrum/spectrum.h"

namespace capture {

struct LogSettings {
  std::filesystem::path folder;
  formats::Format format = formats::Format::Sigrok;
  std::optional<std::filesystem::path> measurements;  // the CSV log, when asked for
  formats::ChannelUnits units{};  // counts unless calibrated; for records that carry none
  std::size_t queueLength = 16;   // records waiting at most
  bool spectrum = false;          // the measurements log gains each channel's spectrum figures
  // Writes one record's file, complete or not at all, throwing why it cannot; the formats'
  // own writer unless another is given (a test's).
  std::function<void(const std::filesystem::path&, const formats::RecordData&,
                     const formats::ChannelUnits&, formats::Format)>
      write{};
};

// A write that failed: its file, and the system's or the writer's reason ("Disk full").
struct WriteFailure {
  std::filesystem::path file;
  std::string reason;
};

// The number of a record's file: "rekord-" and digits, then the end or an extension
// ("rekord-1000000.sr" is 1000000); nothing for another name. Numbers beyond
// kMostRecordNumber are given as kMostRecordNumber.
inline constexpr std::size_t kMostRecordNumber = std::size_t{1} << 62;
std::optional<std::size_t> RecordNumberOf(const std::string& name);

class RecordLog {
 public:
  // Checks that the folder can be written and opens the measurements log (its header row when
  // new); throws errors::RuntimeError with the reason when either fails. The log never has rows
  // under a header of other units: a record in other units than the rows before it (or than
  // the last header of a log appended to) is preceded by a header row of its own.
  explicit RecordLog(LogSettings settings);
  // Writes what is queued, then ends the thread.
  ~RecordLog();
  RecordLog(const RecordLog&) = delete;
  RecordLog& operator=(const RecordLog&) = delete;

  // Queues the next record, numbered on from the highest rekord-N already in the folder
  // (from 1 in a new one; at least six digits); a name taken meanwhile by another program is
  // never overwritten (a write failure). False (and counted as dropped) when the queue is
  // full or writing has failed.
  bool Keep(KeptRecord record);
  // Waits until every queued record is written or writing has failed.
  void Drain();

  // Records handed to Keep, written, and dropped, since the log opened.
  std::size_t Taken() const { return taken_.load(); }
  std::size_t Written() const { return written_.load(); }
  std::size_t Dropped() const { return dropped_.load(); }
  // The first write error, once there was one.
  std::optional<WriteFailure> Failure() const;
  // The name of the n-th record's file.
  std::filesystem::path FileOf(std::size_t number) const;

 private:
  void Run();
  void Write(std::size_t number, const KeptRecord& record);

  LogSettings settings_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> measurements_{nullptr, &std::fclose};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::size_t, KeptRecord>> queue_;
  bool busy_ = false;
  bool closing_ = false;
  std::optional<WriteFailure> failure_;
  std::atomic<std::size_t> taken_{0}, written_{0}, dropped_{0};
  std::size_t firstNumber_ = 1;
  spectrum::SpectrumAnalyzer analyzer_;  // the writer thread's
  std::string lastHeader_;               // the measurements log's header the rows now stand under
  std::thread thread_;
};

// The measurements log's header row, and a record's line: its number, its time (ISO 8601 with
// milliseconds, local time with its offset) and every measurement of both channels.
// With `spectrum` (an analyzer to take it with) the spectrum columns follow.
std::string MeasurementsHeader(const formats::ChannelUnits& units, bool spectrum = false);
std::string MeasurementsLine(std::size_t number, const KeptRecord& record,
                             const formats::ChannelUnits& units,
                             spectrum::SpectrumAnalyzer* spectrum = nullptr);

}  // namespace capture
