// The results file: date, time and sample rate, then one line per sample of both channels.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/whole_file.h"

namespace results {

// A record's samples, both channels of the same length, and its rate as the window names it.
struct Record {
  std::span<const std::int32_t> inp1, inp2;
  std::string_view rateText;
};

// Writes the nine header lines and a line for each sample, each ended by CR LF, in
// the local 8-bit character set. Throws errors::RuntimeError with the runtime's message for the
// first error; nothing is retried.
void WriteResults(files::OutputFile& output, const Record& record, const QDateTime& now,
                  const QLocale& locale);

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
