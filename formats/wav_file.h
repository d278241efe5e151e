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
// program's floats are values without a unit. Only the channels `options` choose (see
// ChosenChannels) get values, the others none: samples from `options.from` on,
// `options.most` at most.
// The file is opened once: a FIFO or device is read whole (at most 1 GiB) before it is parsed.
std::optional<FileRecord> ReadWavChannels(const std::filesystem::path& file,
                                          const ReadOptions& options, NotARecord& why);

}  // namespace formats
