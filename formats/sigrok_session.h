// sigrok session files (.sr): a zip of "version" (2), "metadata" (an INI file: sample rate,
// the analog channels' names) and one float32 little-endian file per analog channel, as
// libsigrok 0.5 writes and reads them. The format has no unit field: the values are counts, or
// volts when calibrated, and a member of this program's own, which sigrok ignores, keeps the
// factors so that the file reads back to the same counts.
#pragma once

#include <QByteArray>
#include <filesystem>
#include <optional>

#include "formats/record_data.h"

namespace formats {

QByteArray SigrokSessionBytes(const RecordData& record, const ChannelUnits& units);

// The channels named INP1 and INP2 (else the first two analog channels), in counts.
std::optional<RecordData> ReadSigrokSession(const std::filesystem::path& file,
                                            const ChannelUnits& calibration, NotARecord& why);

// "1 kHz", "12.5 MHz", "200 Hz": a rate as sigrok writes it, and back.
std::string SigrokRateText(double hz);
std::optional<double> ParseSigrokRate(const std::string& text);

}  // namespace formats
