// Records in files: the format chosen by the extension, written complete or not at all, and
// read back from any of them.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "card/ports.h"
#include "formats/csv_file.h"
#include "formats/file_record.h"
#include "formats/read_record.h"
#include "formats/record_data.h"

namespace formats {

enum class Format { Sigrok, CsvComma, CsvSemicolon, Wav, ResultsText };

// One record format as every reader, writer, tool and dialog takes it. A new format is one more
// entry in RecordFormats().
struct RecordFormat {
  using Reader = std::optional<FileRecord> (*)(const std::filesystem::path& file,
                                               const ChannelUnits& calibration,
                                               const ReadOptions& options, NotARecord& why);
  using Writer = QByteArray (*)(const RecordData& record, const ChannelUnits& units,
                                const QDateTime& now, const QLocale& locale);

  Format format;
  const char* extension;     // with its dot, lower case: ".sr"
  const char* optionName;    // what a tool's option calls it ("sr"), or null when none does
  const char* dialogFilter;  // the save dialog's filter, or null for a format only read
  Reader read;
  Writer write;  // null for a format only read
};

// Every format, in the order the save dialog offers them; a format read only comes last.
std::span<const RecordFormat> RecordFormats();
// The extensions records are written with, each once, in that order, the last joined by
// `lastJoin`: ".sr, .csv, .wav or .txt" with "or".
std::string WrittenExtensionsText(std::string_view lastJoin);

// The extension of a file in `format`: ".sr", ".csv", ".wav" or ".txt".
const char* ExtensionOf(Format format);

// .sr, .csv (in `csvFlavour`), .wav, .txt, any case; nothing for another extension.
std::optional<Format> FormatOfFile(const std::filesystem::path& file,
                                   CsvFlavour csvFlavour = CsvFlavour::Comma);

// The format an option names by its extension without the dot, exactly ("sr", "csv" for the
// comma flavour, "wav", "txt"); nothing for another name.
std::optional<Format> FormatNamed(std::string_view name);

// The record's bytes in `format`; the results file with `now` in `locale`'s date and time.
// A results file holds the card's memory, 32768 samples at most: a longer record is refused
// (errors::RuntimeError, with TooLongForResultsText), never cut.
QByteArray RecordBytes(const RecordData& record, const ChannelUnits& units, Format format,
                       const QDateTime& now = QDateTime::currentDateTime(),
                       const QLocale& locale = QLocale::system());

// Writes them through the results file's safe writer. Throws errors::RuntimeError with its
// messages.
// The same as a new file, never over another (files::SaveNewWholeFile): "File already exists"
// when the name is taken.
void SaveNewRecordFile(const QString& file, const RecordData& record, const ChannelUnits& units,
                       Format format);
void SaveRecordFile(const QString& file, const RecordData& record, const ChannelUnits& units,
                    Format format);

// Why a record of `samples` is no results file, and what holds it.
std::string TooLongForResultsText(std::size_t samples);

}  // namespace formats
