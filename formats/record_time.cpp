/*
 * Converts the time a record was taken between clock values, milliseconds since 1970 and ISO 8601
 * text. Every function here that returns an optional TakenAt tests the range with Writable; a time
 * outside it gives nothing, and the versions that take `notices` also say so there.
 */
#include "formats/record_time.h"

#include <QDateTime>
#include <QString>
#include <cstdio>
#include <ctime>

namespace formats {
namespace {

std::string OutOfRange(const std::string& text) {
  // The text may come from a file, so at most 40 characters of it are quoted.
  return "when the record was taken (" + text.substr(0, 40) +
         ") is left out: only years 1 to 9999 are kept";
}

}  // namespace

bool Writable(TakenAt time) {
  return time >= kEarliestTakenAt && time <= kLatestTakenAt;
}

std::optional<TakenAt> TakenAtOf(std::chrono::system_clock::time_point time) {
  const TakenAt ms = std::chrono::floor<std::chrono::milliseconds>(time);
  if (!Writable(ms)) return std::nullopt;
  return ms;
}

std::string IsoTimeOf(TakenAt time) {
  // Floored, so a time before 1970 has its milliseconds from 0 to 999 after its second.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  // A time of -1 ms floors to second -1 and leaves 999 here.
  const long long millis = (time - seconds).count();
  const auto since = static_cast<std::time_t>(seconds.time_since_epoch().count());
  std::tm clock{};
  long offset = 0;
  if (::localtime_r(&since, &clock) != nullptr) offset = clock.tm_gmtoff;
  // The text holds a year from 1 to 9999 and an offset in whole minutes. When local time breaks
  // either limit, UTC is written instead.
  if (clock.tm_year + 1900LL < 1 || clock.tm_year + 1900LL > 9999 || offset % 60 != 0) {
    ::gmtime_r(&since, &clock);
    offset = 0;
  }
  const long minutes = offset / 60;
  // The sign is printed apart from the digits: an offset of -12600 s gives -210 minutes, printed
  // as -03:30.
  const long absMinutes = minutes < 0 ? -minutes : minutes;
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03lld%c%02ld:%02ld",
                clock.tm_year + 1900LL, clock.tm_mon + 1, clock.tm_mday, clock.tm_hour,
                clock.tm_min, clock.tm_sec, millis, minutes < 0 ? '-' : '+', absMinutes / 60,
                absMinutes % 60);
  return text;
}

std::string IsoTimeOf(std::chrono::system_clock::time_point time) {
  return IsoTimeOf(std::chrono::floor<std::chrono::milliseconds>(time));
}

std::optional<TakenAt> TakenAtOfMs(long long ms, std::vector<std::string>& notices) {
  const TakenAt time{std::chrono::milliseconds(ms)};
  if (!Writable(time)) {
    notices.push_back(OutOfRange(IsoTimeOf(time)));
    return std::nullopt;
  }
  return time;
}

std::optional<TakenAt> TakenAtOf(const std::string& text, std::vector<std::string>& notices) {
  const QDateTime time = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
  // Text that is no ISO date gives nothing and adds no notice, unlike a date out of range.
  if (!time.isValid()) return std::nullopt;
  const TakenAt read{std::chrono::milliseconds(time.toMSecsSinceEpoch())};
  if (!Writable(read)) {
    notices.push_back(OutOfRange(text));
    return std::nullopt;
  }
  return read;
}

}  // namespace formats
