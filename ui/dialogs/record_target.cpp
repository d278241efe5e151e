#include "ui/dialogs/record_target.h"

#include <QFileInfo>

#include "errors/runtime_error.h"

namespace ui {

RecordTarget RecordTargetOf(const QString& name, const QString& filter) {
  const bool semicolonFilter = filter.contains(QStringLiteral("srednik"));
  const formats::CsvFlavour flavour =
      semicolonFilter ? formats::CsvFlavour::Semicolon : formats::CsvFlavour::Comma;
  QString fileName = name;
  if (QFileInfo(name).suffix().isEmpty()) {
    const int star = filter.indexOf(QStringLiteral("(*."));
    const QString extension =
        star >= 0 ? filter.mid(star + 3, filter.indexOf(')', star) - star - 3) : "sr";
    if (fileName.endsWith('.')) fileName.chop(1);
    fileName += '.' + extension;
  }
  const auto format = formats::FormatOfFile(fileName.toStdString(), flavour);
  if (!format) {
    throw errors::RuntimeError("Nieznany format rekordu \"." +
                               QFileInfo(fileName).suffix().toLower().toStdString() +
                               "\": zapisz jako .sr, .csv, .wav albo .txt");
  }
  return {fileName, *format};
}

}  // namespace ui
