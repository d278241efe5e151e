/*
 * Translates between the record formats and the file dialogs. The filter strings are built from
 * the table in formats::RecordFormats(), and RecordTargetOf matches a chosen filter against the
 * same table to settle the file name and format. The filter text is thus the key that links both
 * directions and must pass through the dialog unchanged.
 */
#include "ui/dialogs/record_target.h"

#include <QFileInfo>
#include <QStringList>
#include <string>

#include "errors/runtime_error.h"

namespace ui {
namespace {

// Gives null when no entry has this filter, as with an empty filter; entries without a
// dialogFilter are skipped.
const formats::RecordFormat* FormatOfFilter(const QString& filter) {
  for (const formats::RecordFormat& described : formats::RecordFormats()) {
    if (described.dialogFilter && filter == QLatin1String(described.dialogFilter)) {
      return &described;
    }
  }
  return nullptr;
}

}  // namespace

QString RecordFilters() {
  QStringList filters;
  for (const formats::RecordFormat& described : formats::RecordFormats()) {
    if (described.dialogFilter) filters << QLatin1String(described.dialogFilter);
  }
  return filters.join(QStringLiteral(";;"));
}

QString ReadableRecordsFilter() {
  QStringList patterns;
  for (const formats::RecordFormat& described : formats::RecordFormats()) {
    const QString pattern = '*' + QLatin1String(described.extension);
    // Formats that share an extension, such as the two CSV flavours, add its pattern once.
    if (!patterns.contains(pattern)) patterns << pattern;
  }
  return QStringLiteral("Rekordy (%1)").arg(patterns.join(' '));
}

RecordTarget RecordTargetOf(const QString& name, const QString& filter) {
  const formats::RecordFormat* chosen = FormatOfFilter(filter);
  // The extension cannot tell the CSV flavours apart, so the filter does; any choice but the
  // semicolon one means comma.
  const formats::CsvFlavour flavour = chosen && chosen->format == formats::Format::CsvSemicolon
                                          ? formats::CsvFlavour::Semicolon
                                          : formats::CsvFlavour::Comma;
  QString fileName = name;
  if (QFileInfo(name).suffix().isEmpty()) {
    // A trailing dot also counts as no suffix. Dropping it first turns "wynik." into "wynik.sr"
    // instead of "wynik..sr".
    if (fileName.endsWith('.')) fileName.chop(1);
    fileName +=
        QLatin1String(chosen ? chosen->extension : formats::ExtensionOf(formats::Format::Sigrok));
  }
  // Decided from the finished name, so an extension the operator typed wins over the filter:
  // "a.wav" stays "a.wav" under a CSV filter.
  const auto format = formats::FormatOfFile(fileName.toStdString(), flavour);
  if (!format) {
    throw errors::RuntimeError("Nieznany format rekordu \"." +
                               QFileInfo(fileName).suffix().toLower().toStdString() +
                               "\": zapisz jako " + formats::WrittenExtensionsText("albo"));
  }
  return {fileName, *format};
}

}  // namespace ui
