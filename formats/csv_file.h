// A record as CSV: a header row naming the columns with their units, a time column in seconds
// from the record's sample rate, then INP1 and INP2. Comma-separated with a decimal point
// (tools, numpy, sigrok's CSV input), or semicolon-separated with a decimal comma (what a
// spreadsheet set to Polish opens directly).
#pragma once

#include <QByteArray>
#include <filesystem>
#include <optional>

#include "formats/record_data.h"

namespace formats {

enum class CsvFlavour { Comma, Semicolon };

QByteArray CsvBytes(const RecordData& record, const ChannelUnits& units, CsvFlavour flavour);

// A line longer than this is refused, so a file that is no CSV (/dev/zero, one huge field) costs
// nothing to refuse.
inline constexpr std::size_t kMostLineLength = 4096;

// Either flavour (told by the header, or by the first line's separators), with or without the
// time column and the header, a UTF-8 byte-order mark, CR LF or LF. Fields follow RFC 4180: a
// quoted field is one field, with "" for a quote inside it and, in the comma flavour, a decimal
// comma allowed. Values in volts (a header saying "[V]") are turned into counts with the factor
// the header names ("(0.005 V/count)"), never with a calibration in force now; a volts column
// naming none is scaled so its largest magnitude is full scale (2047 counts), except in this
// program's own files from before the factors were named, read with `calibration` as they
// always were. The rate comes
// from the time column when there is one: its times must be finite, increasing and evenly
// spaced within the digits they are written with.
std::optional<RecordData> ReadCsv(const std::filesystem::path& file,
                                  const ChannelUnits& calibration, NotARecord& why);

}  // namespace formats
