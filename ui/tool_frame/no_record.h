// What the views and the record's entries say before the loop has taken a record.
#pragma once

#include <QString>

namespace ui {

// The error box's message.
inline constexpr char kNoRecordYet[] = "Brak rekordu: nacisnij START";

// A view's text in its place: the message as a sentence.
inline QString NoRecordText() {
  return QString::fromLatin1(kNoRecordYet) + QLatin1Char('.');
}

}  // namespace ui
