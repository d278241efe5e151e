// A record as WAV: two channels of 32-bit float at the record's sample rate, holding the same
// values as the other formats (counts, or volts when calibrated; not scaled to +-1). The
// file's comment keeps the factors, so that it reads back to the same counts.
#pragma once

#include <QByteArray>
#include <filesystem>
#include <optional>

#include "formats/record_data.h"

namespace formats {

QByteArray WavBytes(const RecordData& record, const ChannelUnits& units);

// Float WAV: as this program's comment says, else in the units the calibration gives (counts
// when it has none); 16-bit PCM scaled so that its full scale is the converter's (32768 steps
// to 2048 counts), rounded to whole counts.
std::optional<RecordData> ReadWav(const std::filesystem::path& file,
                                  const ChannelUnits& calibration, NotARecord& why);

}  // namespace formats
