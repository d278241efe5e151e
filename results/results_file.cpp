/*
 * Turns a record into the text of a results file and reads the header's date and time back.
 * WriteResults opens the output, writes the header lines and then the sample lines in chunks, and
 * commits at the end; each step's error passes through Check, so a failure ends the writing by an
 * exception. TimeFormatWithSeconds serves both HeaderLines and HeaderDateTime: a change to it
 * alters what is written and also which existing files can be read.
 */
#include "results/results_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "errors/runtime_error.h"
#include "files/file_error.h"

namespace results {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kChunk = 64 * 1024;
void Check(int error) {
  errors::CheckFile(error, files::FileAccess::Create);
}

// Writes the digits without a terminating zero and returns the place after them, where the next
// piece goes. 24 characters are enough for any 64-bit value (a sign and 19 digits), so the error
// code needs no check.
char* AppendNumber(char* out, std::int64_t value) {
  return std::to_chars(out, out + 24, value).ptr;
}

}  // namespace

namespace {

// The format's characters outside quoted text: `visit(index, character)` for each.
template <typename Visit>
void ForEachUnquoted(const QString& format, Visit visit) {
  // A doubled quote flips this twice and so leaves it as it was.
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == '\'') {
      quoted = !quoted;
    } else if (!quoted) {
      visit(i, format[i]);
    }
  }
}

// The locale's long time format without its time zone ("HH 'h' mm 'min' ss 's' t" gives
// "HH 'h' mm 'min' ss 's'"): the zone's letters, the brackets left empty around them and the
// blanks before them go.
QString LongFormatWithoutZone(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString kept;
  qsizetype last = 0;
  // Copies the stretches between the 't' letters: "HH:mm:ss (t)" becomes "HH:mm:ss ()", and the
  // steps after the loop make "HH:mm:ss" of it.
  ForEachUnquoted(format, [&](qsizetype i, QChar c) {
    if (c != 't') return;
    kept += format.mid(last, i - last);
    last = i + 1;
  });
  kept += format.mid(last);
  kept.replace(QStringLiteral("()"), QString()).replace(QStringLiteral("[]"), QString());
  return kept.trimmed();
}

}  // namespace

QString TimeFormatWithSeconds(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::ShortFormat);
  // Positions of the hour and minute tokens outside quoted text.
  qsizetype hourEnd = -1, minuteStart = -1, minuteEnd = -1;
  bool hasSeconds = false;
  ForEachUnquoted(format, [&](qsizetype i, QChar c) {
    if (c == 's') hasSeconds = true;
    // Hour letters count until the first minute letter, so "hh" puts hourEnd after the second one.
    // In a format with the minutes first, hourEnd stays -1.
    if ((c == 'h' || c == 'H') && minuteStart < 0) hourEnd = i + 1;
    if (c == 'm') {
      if (minuteStart < 0) minuteStart = i;
      minuteEnd = i + 1;
    }
  });
  if (hasSeconds) return format;
  // Without an hour before the minutes, or without minutes (minuteStart is still -1), there is no
  // separator to copy.
  if (hourEnd < 0 || minuteStart < hourEnd) return format + QStringLiteral(":ss");
  const QString separator = format.mid(hourEnd, minuteStart - hourEnd);
  // A separator that is a word ("HH 'h' mm") cannot stand before the seconds too; the long
  // format says how the locale writes them.
  const bool wordy = std::any_of(separator.begin(), separator.end(),
                                 [](QChar c) { return c == '\'' || c.isLetter(); });
  if (wordy) {
    const QString longFormat = LongFormatWithoutZone(locale);
    bool longHasSeconds = false;
    ForEachUnquoted(longFormat, [&](qsizetype, QChar c) { longHasSeconds |= c == 's'; });
    if (longHasSeconds) return longFormat;
  }
  // For "h:mm AP", hourEnd is 1, minuteStart 2 and minuteEnd 4: "h:mm", then ":" and "ss", then "
  // AP".
  return format.left(minuteEnd) + separator + QStringLiteral("ss") + format.mid(minuteEnd);
}

QDateTime HeaderDateTime(const std::string& dateText, const std::string& timeText,
                         const std::vector<QLocale>& locales) {
  // The counterpart of toLocal8Bit in HeaderLines: both sides must use the same character set.
  const QString date = QString::fromLocal8Bit(dateText).trimmed();
  const QString time = QString::fromLocal8Bit(timeText).trimmed();
  for (const QLocale& locale : locales) {
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    QDate day = locale.toDate(date, dateFormat);
    const QTime clock = locale.toTime(time, TimeFormatWithSeconds(locale));
    // A locale that reads just one of the two texts is passed over, so date and time come from the
    // same locale.
    if (!day.isValid() || !clock.isValid()) continue;
    // Qt reads "26" as 1926.
    if (!dateFormat.contains(QStringLiteral("yyyy")) && day.year() < 2000) day = day.addYears(100);
    return QDateTime(day, clock);
  }
  return {};
}

// The texts before the date, time and rate must stay equal to the prefixes in saved_record.h, and
// the column heads must stay the words IsColumnHeads looks for; otherwise ReadSavedRecord no
// longer finds them.
QByteArray HeaderLines(const QDateTime& now, const QLocale& locale, std::string_view rateText) {
  QByteArray header;
  header += "Data pomiaru - " + locale.toString(now.date(), QLocale::ShortFormat).toLocal8Bit();
  header += kLineEnd;
  header +=
      "Czas pomiaru - " + locale.toString(now.time(), TimeFormatWithSeconds(locale)).toLocal8Bit();
  header += kLineEnd;
  header += " \r\n \r\n";
  header += "Czestotliwosc probkowania - ";
  header += QByteArray(rateText.data(), static_cast<qsizetype>(rateText.size()));
  header += kLineEnd;
  header += " \r\n \r\n";
  header += "NR         INP1           INP2     \r\n";
  header += " \r\n";
  return header;
}

void WriteResults(files::OutputFile& output, const Record& record, const QDateTime& now,
                  const QLocale& locale) {
  Check(output.Open());
  const QByteArray header = HeaderLines(now, locale, record.rateText);
  Check(output.Write(header.constData(), static_cast<std::size_t>(header.size())));

  std::string chunk;
  // A chunk is below kChunk before a line is added, and a line takes at most 62 characters (20 + 9
  // + 11 + 9 + 11 + 2), so the spare 64 avoid a reallocation.
  chunk.reserve(kChunk + 64);
  char line[80];
  // The length of inp1 rules the loop and inp2 is read at the same index, so inp2 must not be
  // shorter.
  for (std::size_t i = 0; i < record.inp1.size(); ++i) {
    char* end = AppendNumber(line, static_cast<std::int64_t>(i));
    end = std::fill_n(end, 9, ' ');
    end = AppendNumber(end, record.inp1[i]);
    end = std::fill_n(end, 9, ' ');
    end = AppendNumber(end, record.inp2[i]);
    *end++ = '\r';
    *end++ = '\n';
    chunk.append(line, end);
    if (chunk.size() >= kChunk) {
      Check(output.Write(chunk.data(), chunk.size()));
      chunk.clear();
    }
  }
  if (!chunk.empty()) Check(output.Write(chunk.data(), chunk.size()));
  // Reached when all writes have succeeded, the last partly filled chunk included.
  Check(output.Commit());
}

void SaveResultsFile(const QString& fileName, const Record& record, const QDateTime& now,
                     const QLocale& locale) {
  files::SaveFileOutput output(fileName);
  WriteResults(output, record, now, locale);
}

}  // namespace results
