// A record as WAV: two channels of 32-bit float at the record's sample rate, holding the same
// values as the other formats (counts, or volts when calibrated; not scaled to +-1). The
// file's comment keeps the factors, so that it reads back to the same counts.
#pragma once

#include <QByteArray>
#include <filesystem>
#include <optional>

#include "formats/file_record.h"

namespace formats {

QByteArray WavBytes(const RecordData& record, const ChannelUnits& units);

// Every channel of any WAV libsndfile reads, named "1", "2", ... (this program's own INP1 and
// INP2 with the factors its comment keeps). Integer PCM of any depth is scaled so that its
// full scale is the converter's (+-1 to 2048 counts) and rounded to whole counts; another
// program's floats are values without a unit. Samples from `from` on, at most 32768.
std::optional<FileRecord> ReadWavChannels(const std::filesystem::path& file, std::size_t from,
                                          NotARecord& why);

}  // namespace formats
