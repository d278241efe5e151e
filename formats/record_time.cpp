#include "formats/record_time.h"

#include <QDateTime>
#include <QString>

namespace formats {

std::string IsoTimeOf(TakenAt time) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
  return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
}

std::optional<TakenAt> TakenAtOf(const std::string& text) {
  const QDateTime time = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return TakenAt(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

}  // namespace formats
