/*
 * Turns records into the bytes of a file format and back, by way of one table, kRecordFormats,
 * that pairs each extension with a reader and, where there is one, a writer. Saving checks the
 * units and the rate, builds all the bytes in memory and only then hands them to the file-saving
 * helpers; a refused record throws. Reading picks the reader by extension, gets the file's
 * channels as a FileRecord and lets RecordOf make the two-channel record from them; a refused file
 * comes back as a reason instead. ReadReplay takes the same reading path and then rounds to whole
 * counts.
 */
#include "formats/record_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>

#include "card/control_word.h"
#include "errors/runtime_error.h"
#include "files/whole_file.h"
#include "formats/record_time.h"
#include "formats/sample_checks.h"
#include "formats/sigrok_session.h"
#include "formats/wav_file.h"
#include "results/results_file.h"
#include "results/saved_record.h"

namespace formats {
namespace {

using measurements::NumberText;

std::string LowerExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a byte above 127 would be where char is signed.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// The results file's writer, into memory.
class MemoryOutput final : public files::OutputFile {
 public:
  // Memory needs no opening or committing, so every step reports 0; Write gathers the data in
  // `bytes` in the order it comes.
  int Open() override { return 0; }
  int Write(const char* data, std::size_t size) override {
    bytes.append(data, static_cast<qsizetype>(size));
    return 0;
  }
  int Commit() override { return 0; }
  QByteArray bytes;
};

// `now` is a copy, so the record's own time can replace it without touching the caller's. The
// length is checked before the counts are built, so a record that is too long is refused before
// any value is converted.
QByteArray ResultsTextBytes(const RecordData& record, QDateTime now, const QLocale& locale) {
  // "Czas pomiaru" is when the record was taken, when that is known.
  if (record.takenAt && Writable(*record.takenAt)) {
    now = QDateTime::fromMSecsSinceEpoch(record.takenAt->time_since_epoch().count());
  }
  const std::string rate = RateTextOf(record.sampleRateHz);
  // The results file is the card's own record: no more samples than its memory holds, which is
  // all its reader takes back.
  if (record.inp1.size() > kMostSamples) {
    throw errors::RuntimeError(TooLongForResultsText(record.inp1.size()));
  }
  // The results file holds the card's whole counts: a record with fractions (an average,
  // another tool's values) would lose them there.
  std::array<std::vector<std::int32_t>, 2> counts;
  for (std::size_t c = 0; c < 2; ++c) {
    for (const double value : c == 0 ? record.inp1 : record.inp2) {
      // -3.0 equals its rounding and is kept as -3; 12.5 rounds to 13, differs and throws. A NaN
      // is refused here too, since it compares unequal even to itself.
      if (value != std::round(value)) {
        throw errors::RuntimeError(
            "the record holds fractions of a count, which a results file (.txt) cannot keep: "
            "save it as .csv, .sr or .wav");
      }
      counts[c].push_back(static_cast<std::int32_t>(value));
    }
  }
  MemoryOutput output;
  // An empty record never reaches the writer: the result is an empty byte array, which ReadRecord
  // would refuse as an empty file.
  if (!record.inp1.empty()) {
    results::WriteResults(output, {counts[0], counts[1], rate}, now, locale);
  }
  return output.bytes;
}

}  // namespace

std::string TooLongForResultsText(std::size_t samples) {
  return "the record has " + std::to_string(samples) + " samples, more than the " +
         std::to_string(kMostSamples) +
         " a results file (.txt) holds (the card's memory): save it as .csv, .sr or .wav";
}

// The comparison is exact, so only a rate equal to one of the eight table entries gets the card's
// text. ReadResults undoes this in the same order: the table's text first, then ParseSigrokRate.
std::string RateTextOf(double hz) {
  for (int code = 0; code < 8; ++code) {
    if (card::SampleRateHz(code) == hz) return std::string(card::RateText(code));
  }
  return SigrokRateText(hz);
}

namespace {

// The readers and writers with one signature each.
std::optional<FileRecord> ReadSigrok(const std::filesystem::path& file, const ChannelUnits&,
                                     const ReadOptions& options, NotARecord& why) {
  return ReadSigrokChannels(file, options, why);
}
std::optional<FileRecord> ReadWav(const std::filesystem::path& file, const ChannelUnits&,
                                  const ReadOptions& options, NotARecord& why) {
  return ReadWavChannels(file, options, why);
}
// Declared ahead because the table below takes its address. The body stands in a later unnamed
// namespace, which within one source file is the same namespace, so both are one function.
std::optional<FileRecord> ReadResults(const std::filesystem::path& file, const ChannelUnits&,
                                      const ReadOptions& options, NotARecord& why);

QByteArray WriteSigrok(const RecordData& record, const ChannelUnits& units, const QDateTime&,
                       const QLocale&) {
  return SigrokSessionBytes(record, units);
}
QByteArray WriteCsvComma(const RecordData& record, const ChannelUnits& units, const QDateTime&,
                         const QLocale&) {
  return CsvBytes(record, units, CsvFlavour::Comma);
}
QByteArray WriteCsvSemicolon(const RecordData& record, const ChannelUnits& units, const QDateTime&,
                             const QLocale&) {
  return CsvBytes(record, units, CsvFlavour::Semicolon);
}
QByteArray WriteWav(const RecordData& record, const ChannelUnits& units, const QDateTime&,
                    const QLocale&) {
  return WavBytes(record, units);
}
// Counts, as the program saves them, with the time the record was taken or `now`.
QByteArray WriteResults(const RecordData& record, const ChannelUnits&, const QDateTime& now,
                        const QLocale& locale) {
  // The units are dropped here; ReadResults gives the channels a default ValueUnit in their place.
  return ResultsTextBytes(record, now, locale);
}

// The CSV reader tells the flavours apart itself. Sony Wave64, WAV's 64-bit form (sox,
// Audacity), is read the way WAV is, by libsndfile.
constexpr RecordFormat kRecordFormats[] = {
    {Format::Sigrok, ".sr", "sr", "Sesja sigrok (*.sr)", ReadSigrok, WriteSigrok},
    {Format::CsvComma, ".csv", "csv", "CSV, przecinek i kropka dziesietna (*.csv)", ReadCsvChannels,
     WriteCsvComma},
    {Format::CsvSemicolon, ".csv", nullptr, "CSV, srednik i przecinek dziesietny (*.csv)",
     ReadCsvChannels, WriteCsvSemicolon},
    {Format::Wav, ".wav", "wav", "WAV, 32-bitowe float (*.wav)", ReadWav, WriteWav},
    {Format::ResultsText, ".txt", "txt", "Plik wynikow (*.txt)", ReadResults, WriteResults},
    {Format::Wav, ".w64", nullptr, nullptr, ReadWav, nullptr},
};

// Entries without a writer are passed over, so Format::Wav, which stands in the table twice, gives
// the .wav entry and not the read-only .w64 one. Callers can therefore call `write` without a null
// check.
const RecordFormat& Described(Format format) {
  for (const RecordFormat& described : kRecordFormats) {
    if (described.format == format && described.write) return described;
  }
  return kRecordFormats[0];  // every Format has its entry: not reached
}

}  // namespace

std::span<const RecordFormat> RecordFormats() {
  return kRecordFormats;
}

// Both CSV flavours have .csv, which the search through `extensions` lets in once, and .w64 has no
// writer. That leaves four: indexes 1 and 2 get a comma before them, and index 3, the last, gets
// `lastJoin` between spaces.
std::string WrittenExtensionsText(std::string_view lastJoin) {
  std::vector<std::string_view> extensions;
  for (const RecordFormat& described : kRecordFormats) {
    if (described.write &&
        std::find(extensions.begin(), extensions.end(), described.extension) == extensions.end()) {
      extensions.emplace_back(described.extension);
    }
  }
  std::string text;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    if (i > 0) {
      text += i + 1 == extensions.size() ? " " + std::string(lastJoin) + " " : std::string(", ");
    }
    text += extensions[i];
  }
  return text;
}

const char* ExtensionOf(Format format) {
  return Described(format).extension;
}

std::optional<Format> FormatNamed(std::string_view name) {
  for (const RecordFormat& described : kRecordFormats) {
    // The null test must come first: comparing a string_view with a null pointer is undefined, and
    // the semicolon flavour and .w64 have no option name.
    if (described.optionName && name == described.optionName) return described.format;
  }
  return std::nullopt;
}

std::optional<Format> FormatOfFile(const std::filesystem::path& file, CsvFlavour csvFlavour) {
  const std::string extension = LowerExtension(file);  // with its dot, or empty
  for (const RecordFormat& described : kRecordFormats) {
    // Passing over entries without an option name leaves .csv with the comma entry alone, which
    // the flavour then switches to semicolon if asked. It also means .w64 gives nothing here,
    // although ReadRecord reads it.
    if (!described.optionName || !described.write || extension != described.extension) continue;
    if (described.format == Format::CsvComma && csvFlavour == CsvFlavour::Semicolon) {
      return Format::CsvSemicolon;
    }
    return described.format;
  }
  return std::nullopt;
}

QByteArray RecordBytes(const RecordData& record, const ChannelUnits& units, Format format,
                       const QDateTime& now, const QLocale& locale) {
  // Nothing is written that the readers would refuse.
  for (std::size_t c = 0; c < 2; ++c) {
    // Tested for every format, even the results file, whose writer ignores the units.
    if (!UsableFactor(units[c].perCount)) {
      throw errors::RuntimeError(std::string(c == 0 ? "INP1" : "INP2") + "'s factor " +
                                 NumberText(units[c].perCount, 6) +
                                 " per count is outside 1e-12 to 1e+06, what a record file keeps");
    }
  }
  // The isfinite test is what catches NaN, as NaN < 0 is false. A rate of 0 passes, because it
  // stands for one that is not known.
  if (!std::isfinite(record.sampleRateHz) || record.sampleRateHz < 0) {
    throw errors::RuntimeError("the sample rate " + NumberText(record.sampleRateHz, 6) +
                               " Hz is no finite rate a record file keeps");
  }
  return Described(format).write(record, units, now, locale);
}

void SaveRecordFile(const QString& file, const RecordData& record, const ChannelUnits& units,
                    Format format) {
  // RecordBytes runs before SaveWholeFile is called, so a record that is refused throws while the
  // file on disk is still untouched.
  errors::CheckFile(files::SaveWholeFile(file, RecordBytes(record, units, format)),
                    files::FileAccess::Create);
}

void SaveNewRecordFile(const QString& file, const RecordData& record, const ChannelUnits& units,
                       Format format) {
  // Here too the bytes are complete before the new file is attempted, so a refused record leaves
  // no file behind.
  errors::CheckFile(files::SaveNewWholeFile(file, RecordBytes(record, units, format)),
                    files::FileAccess::Create);
}

std::optional<Replay> ReadReplay(const std::filesystem::path& file,
                                 const measurements::Calibration& calibration,
                                 const ReadOptions& options, std::string& why) {
  // The card's memory holds no more, whatever the caller asked for.
  ReadOptions part = options;
  part.most = kMostSamples;
  ReadRecordFile read = ReadRecord(file, measurements::UnitsFor(calibration, false), part);
  if (!read.record) {
    why = file.string() + (read.problem.where.empty() ? "" : ": " + read.problem.where) + ": " +
          read.problem.what;
    return std::nullopt;
  }
  Replay replay;
  // The length of INP1 bounds both channels, so this relies on RecordOf giving them the same
  // number of samples. std::lround takes halves away from zero: 12.5 becomes 13 and -12.5 becomes
  // -13.
  for (std::size_t i = 0; i < read.record->inp1.size(); ++i) {
    // The card's memory holds whole counts: another tool's values are rounded on the way in.
    replay.samples.push_back({static_cast<std::int32_t>(std::lround(read.record->inp1[i])),
                              static_cast<std::int32_t>(std::lround(read.record->inp2[i]))});
  }
  replay.sampleRateHz = read.record->sampleRateHz;
  replay.units = read.units;
  replay.notices = std::move(read.notices);
  return replay;
}

namespace {

// This program's results file, as channels: INP1 and INP2 in counts.
std::optional<FileRecord> ReadResults(const std::filesystem::path& file, const ChannelUnits&,
                                      const ReadOptions& options, NotARecord& why) {
  const std::size_t from = options.from;
  const results::ReadRecord saved = results::ReadSavedRecord(file);
  if (!saved.record) {
    // A line of 0 or less means the problem belongs to no line, and `where` stays empty.
    if (saved.problem.line > 0) why.where = "line " + std::to_string(saved.problem.line);
    why.what = saved.problem.what;
    return std::nullopt;
  }
  FileRecord record;
  record.firstSample = from;
  record.totalSamples = saved.record->samples.size();
  for (const char* name : {"INP1", "INP2"}) {
    FileChannel channel{name, {}, measurements::ValueUnit{}, true, record.totalSamples, true};
    // The loop indexes the samples directly, so `from` + `kept` must not pass the total: of 100
    // samples with `from` at 40, at most 60 may be kept.
    const std::size_t kept = SamplesTaken(record.totalSamples, from, options.most);
    for (std::size_t i = from; i < from + kept; ++i) {
      const card::SamplePair& pair = saved.record->samples[i];
      // The fourth character of the name tells the channels apart: '1' in INP1, '2' in INP2. Other
      // names in the list above would break this.
      channel.values.push_back(name[3] == '1' ? pair.channel1 : pair.channel2);
    }
    record.channels.push_back(std::move(channel));
  }
  // The rate table's text, or any other rate as the writer gives it ("44.1 kHz").
  record.sampleRateHz = card::RateHzOfText(saved.record->rateText)
                            .value_or(ParseSigrokRate(saved.record->rateText).value_or(0));
  // Written in the saving machine's locale; this one's, the program's own and the C locale's
  // are tried.
  const QDateTime taken = results::HeaderDateTime(
      saved.record->dateText, saved.record->timeText,
      {QLocale::system(), QLocale(QLocale::Polish, QLocale::Poland), QLocale::c()});
  // A date that none of the locales can read leaves `takenAt` unset without a notice; one that is
  // read but out of range adds a notice.
  if (taken.isValid()) record.takenAt = TakenAtOfMs(taken.toMSecsSinceEpoch(), record.notices);
  return record;
}

}  // namespace

ReadRecordFile ReadRecord(const std::filesystem::path& file, const ChannelUnits& calibration,
                          const ReadOptions& options) {
  ReadRecordFile read;
  std::error_code error;
  // The overloads with an error code do not throw. A file that does not exist is neither a
  // directory nor a regular file, so it falls through to the reader, which has to report it.
  if (std::filesystem::is_directory(file, error)) {
    read.problem.what = "is a directory";  // whatever its name's extension
    return read;
  }
  // `error` is tested last because file_size sets it.
  if (std::filesystem::is_regular_file(file, error) &&
      std::filesystem::file_size(file, error) == 0 && !error) {
    read.problem.what = "the file is empty";
    return read;
  }
  // By the extension; any other name is taken for a results file, as the program always read it.
  const std::string extension = LowerExtension(file);
  RecordFormat::Reader reader = ReadResults;
  // The first match wins. The two .csv entries share one reader, so their order does not matter
  // here, and entries without a writer count too, which is how .w64 is read.
  for (const RecordFormat& described : kRecordFormats) {
    if (extension == described.extension) {
      reader = described.read;
      break;
    }
  }
  // Only the CSV reader can make use of the calibration; the sigrok, WAV and results readers
  // ignore it.
  std::optional<FileRecord> channels = reader(file, calibration, options, read.problem);
  if (channels) {
    // RecordOf must get the same options as the reader, which has already kept only the samples
    // they ask for.
    read.record = RecordOf(std::move(*channels), options, read.units, read.notices, read.problem);
  }
  return read;
}

}  // namespace formats
