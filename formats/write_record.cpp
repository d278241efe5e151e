/*
 * Encodes the whole record in memory before saving it, so a record its format refuses never
 * reaches the disk.
 */
#include "formats/write_record.h"

#include <QByteArray>
#include <QString>

#include "errors/runtime_error.h"
#include "files/file_error.h"
#include "files/whole_file.h"
#include "formats/record_file.h"

namespace formats {

std::optional<NotWritten> WriteRecordFile(const std::filesystem::path& file,
                                          const RecordData& record, const ChannelUnits& units) {
  const std::optional<Format> format = FormatOfFile(file);
  if (!format) {
    return NotWritten{"no format for this extension (give " + WrittenExtensionsText("or") + ")"};
  }
  QByteArray bytes;
  // Only errors::RuntimeError becomes a refusal; any other exception passes through to the caller.
  try {
    bytes = RecordBytes(record, units, *format);
  } catch (const errors::RuntimeError& error) {
    return NotWritten{error.what()};
  }
  // Zero means saved; any other number goes back with its message, while the refusals above leave
  // errorNumber at 0.
  if (const int errorNumber = files::SaveWholeFile(QString::fromStdString(file.string()), bytes)) {
    return NotWritten{files::FileErrorMessage(errorNumber, files::FileAccess::Create), errorNumber};
  }
  return std::nullopt;
}

}  // namespace formats
