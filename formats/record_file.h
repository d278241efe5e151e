// Records in files: the format chosen by the extension, written complete or not at all, and
// read back from any of them.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/ports.h"
#include "formats/csv_file.h"
#include "formats/file_record.h"
#include "formats/record_data.h"

namespace formats {

enum class Format { Sigrok, CsvComma, CsvSemicolon, Wav, ResultsText };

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
// (card::RuntimeError, with TooLongForResultsText), never cut.
QByteArray RecordBytes(const RecordData& record, const ChannelUnits& units, Format format,
                       const QDateTime& now = QDateTime::currentDateTime(),
                       const QLocale& locale = QLocale::system());

// Writes them through the results file's safe writer. Throws card::RuntimeError with its
// messages.
// The same as a new file, never over another (files::SaveNewWholeFile): "File already exists"
// when the name is taken.
void SaveNewRecordFile(const QString& file, const RecordData& record, const ChannelUnits& units,
                       Format format);
void SaveRecordFile(const QString& file, const RecordData& record, const ChannelUnits& units,
                    Format format);

struct ReadRecordFile {
  std::optional<RecordData> record;
  NotARecord problem;
  ChannelUnits units{};              // what the record's values are in
  std::vector<std::string> notices;  // what was left out, cut or scaled, to be said
};
// .sr, .csv, .wav by their extension; anything else as a results file of this program. The
// channels, the part taken and the rule for values that are not counts: see RecordOf. The
// card's 32768 samples at most unless `options.most` says otherwise.
ReadRecordFile ReadRecord(const std::filesystem::path& file, const ChannelUnits& calibration = {},
                          const ReadOptions& options = {});

// Why a record of `samples` is no results file, and what holds it.
std::string TooLongForResultsText(std::size_t samples);

// A record to play through the simulated card (--replay): any file ReadRecord reads, values in
// volts of this program's older files turned into counts with the calibration of the range
// "zakres nap. wej." off (a file does not say its range), with the file's rate and units. The
// card's memory holds 32768 samples: a longer file gives those from `options.from` on, whatever
// `options.most` says, and a notice names what was left out.
struct Replay {
  std::vector<card::SamplePair> samples;
  double sampleRateHz = 0;  // 0 when the file does not say
  ChannelUnits units{};
  std::vector<std::string> notices;
};
// Nothing, and "FILE: where: why", for a file that is not a record.
std::optional<Replay> ReadReplay(const std::filesystem::path& file,
                                 const measurements::Calibration& calibration,
                                 const ReadOptions& options, std::string& why);

// The rate table's text for a rate ("12,5MHz"), else the rate in hertz.
std::string RateTextOf(double hz);

}  // namespace formats
