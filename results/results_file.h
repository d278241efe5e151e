// The results file: date, time and sample rate, then one line per sample of both channels.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/sample_buffers.h"

namespace results {

// Where the file's bytes go. Each call returns 0 or a Linux error number.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual int Open() = 0;
  virtual int Write(const char* data, std::size_t size) = 0;
  // Makes the written file the one under the name; the old file stays whole until then.
  virtual int Commit() = 0;
};

// The file named `fileName` (relative to the current directory), written through QSaveFile: a
// temporary file renamed over the old one once complete; a folder that cannot take the
// temporary file but a file that is writable gets written directly. A name that is an existing
// file of another kind (a device, a FIFO) is written into directly: renaming over it would
// replace it. A FIFO nobody reads fails at once (ENXIO) rather than waiting for a reader.
class SaveFileOutput final : public OutputFile {
 public:
  explicit SaveFileOutput(QString fileName);
  ~SaveFileOutput() override;
  int Open() override;
  int Write(const char* data, std::size_t size) override;
  int Commit() override;

 private:
  struct File;
  QString fileName_;
  std::unique_ptr<File> file_;
  int directFd_ = -1;  // a device or FIFO, written without a temporary file
};

struct Record {
  const acquisition::SampleBuffers& buffers;
  std::uint16_t lastIndex;
  std::string_view rateText;
};

// Writes the nine header lines and the lines for samples 0..lastIndex, each ended by CR LF, in
// the local 8-bit character set. Throws card::RuntimeError with the runtime's message for the
// first error; nothing is retried.
void WriteResults(OutputFile& output, const Record& record, const QDateTime& now,
                  const QLocale& locale);

// Saves `bytes` as the named file the same way (complete or not there; a device written into),
// with the same messages.
void SaveWholeFile(const QString& fileName, const QByteArray& bytes);

// Saves to the named file; an empty name fails with "I/O error 105".
void SaveResultsFile(const QString& fileName, const Record& record, const QDateTime& now,
                     const QLocale& locale);

// The locale's short time format with the seconds added after the minutes, using the same
// separator as between hours and minutes ("h:mm AP" gives "h:mm:ss AP").
QString TimeFormatWithSeconds(const QLocale& locale);

// When the record of a results file was taken, from its "Data pomiaru" and "Czas pomiaru"
// texts: read in the first of these locales that reads both (the file does not say which
// wrote it), two-digit years in this century; an invalid QDateTime when none does.
QDateTime HeaderDateTime(const std::string& dateText, const std::string& timeText,
                         const std::vector<QLocale>& locales);

// The nine header lines.
QByteArray HeaderLines(const QDateTime& now, const QLocale& locale, std::string_view rateText);

}  // namespace results
