#include "formats/record_time.h"

#include <QDateTime>
#include <QString>
#include <cstdio>
#include <ctime>

namespace formats {

std::string IsoTimeOf(TakenAt time) {
  const auto since = time.time_since_epoch();
  const std::time_t seconds =
      static_cast<std::time_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char day[32], offset[8];
  std::strftime(day, sizeof day, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(offset, sizeof offset, "%z", &local);  // +0100
  char text[64];
  std::snprintf(text, sizeof text, "%s.%03d%.3s:%s", day, static_cast<int>(millis), offset,
                offset + 3);
  return text;
}

std::optional<TakenAt> TakenAtOf(const std::string& text) {
  const QDateTime time = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return TakenAt(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

}  // namespace formats
