// "Zapisz rekord jako..." and the record log's dialog: the filters they offer, and the file and
// format a chosen name and filter give.
#pragma once

#include <QString>

#include "formats/record_file.h"

namespace ui {

inline constexpr char kRecordDialogTitle[] = "Zapisz rekord";
inline constexpr char kRecordDefaultName[] = "rekord.sr";
// Every written format's filter, in the formats' order: "Sesja sigrok (*.sr);;...".
QString RecordFilters();
// Every format read, for an open dialog: "Rekordy (*.sr *.csv *.wav *.txt *.w64)".
QString ReadableRecordsFilter();

struct RecordTarget {
  QString fileName;
  formats::Format format;
  friend bool operator==(const RecordTarget&, const RecordTarget&) = default;
};

// The file and format for a name chosen with one of RecordFilters(): a name without an extension
// takes the filter's; an extension decides the format (a CSV's flavour from a CSV filter, else
// comma). Throws errors::RuntimeError naming the extension when no format has it.
RecordTarget RecordTargetOf(const QString& name, const QString& filter);

}  // namespace ui
