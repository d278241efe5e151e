// sigrok session files (.sr): a zip of "version" (2), "metadata" (an INI file: sample rate,
// the analog channels' names) and one float32 little-endian file per analog channel, as
// libsigrok 0.5 writes and reads them. The format has no unit field: the values are counts, or
// volts when calibrated, and a member of this program's own, which sigrok ignores, keeps the
// factors so that the file reads back to the same counts.
#pragma once

#include <QByteArray>
#include <filesystem>
#include <optional>

#include "formats/file_record.h"

namespace formats {

QByteArray SigrokSessionBytes(const RecordData& record, const ChannelUnits& units);

// Every analog channel of the session in its order (logic channels are left out), with this
// program's own factors where it wrote them. Only the channels `options` choose (see
// ChosenChannels) are inflated, from sample `options.from` on, `options.most` at most; the
// rest are counted by the members' sizes.
std::optional<FileRecord> ReadSigrokChannels(const std::filesystem::path& file,
                                             const ReadOptions& options, NotARecord& why);

// "1 kHz", "12.5 MHz", "200 Hz": a rate as sigrok writes it, and back.
std::string SigrokRateText(double hz);
std::optional<double> ParseSigrokRate(const std::string& text);

}  // namespace formats
