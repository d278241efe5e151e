// A record as CSV: a header row naming the columns with their units, a time column in seconds
// from the record's sample rate, then INP1 and INP2. Comma-separated with a decimal point
// (tools, numpy, sigrok's CSV input), or semicolon-separated with a decimal comma (what a
// spreadsheet set to Polish opens directly).
#pragma once

#include <QByteArray>
#include <filesystem>
#include <optional>

#include "formats/file_record.h"

namespace formats {

enum class CsvFlavour { Comma, Semicolon };

QByteArray CsvBytes(const RecordData& record, const ChannelUnits& units, CsvFlavour flavour);

// The step of the last digit `text` (which reads as `value`) is written with: 0.00125 -> 1e-5,
// 1.5e-06 -> 1e-7; never more than the value's magnitude, and finite.
double Resolution(const std::string& text, double value);

// A line longer than this is refused, so a file that is no CSV (/dev/zero, one huge field) costs
// nothing to refuse.
inline constexpr std::size_t kMostLineLength = 4096;

// A CSV as this program, tools and spreadsheets write it: comma, semicolon (with a decimal
// comma), tab or else space separators (runs of them, as numpy's savetxt writes), told by the
// first line that is not a comment (";" or "#", as sigrok writes them first); with or without
// a header (names matched without regard to case) and a time column ("time" or "czas", in s,
// ms, us or ns); a row of units under the header ("s,V,mV") giving a column's unit where its
// heading names none; a UTF-8 byte-order mark, CR LF or LF; a Unicode minus. An unnamed first
// column numbering the lines 0, 1, 2, ... (pandas' index) is left out. A column without a unit
// any of whose values is written with a decimal mark or an exponent is never counts. Fields
// follow RFC 4180: a quoted field is one field, with "" for a quote inside it and, in the comma
// flavour, a decimal comma allowed. A header that names no INP columns is read by position
// after the time column. Values in volts whose header names their factor ("INP1 [V] (0.005
// V/count)") are read with it, never with a calibration in force now, except in this
// program's own files from before the factors were named, read with `calibration` as they
// always were. The rate comes from the time column (finite, increasing and evenly spaced
// within the digits written), else from sigrok's "; Samplerate:" comment. Every line is
// checked; the values of the channels `options` choose (see ChosenChannels) are kept from
// sample `options.from` on, `options.most` at most, and the rest are counted.
std::optional<FileRecord> ReadCsvChannels(const std::filesystem::path& file,
                                          const ChannelUnits& calibration,
                                          const ReadOptions& options, NotARecord& why);

}  // namespace formats
