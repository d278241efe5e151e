// A record the loop took, as it is kept: its samples with their rate and time, how the card
// was set, and the units it was taken in.
#pragma once

#include <optional>

#include "acquisition/record_settings.h"
#include "acquisition/sample_buffers.h"
#include "formats/record_data.h"

namespace capture {

// A record to keep: its samples, how it was taken and, when the units can change between
// records (the window's calibration and input range), the units in force when it was taken.
struct KeptRecord {
  formats::RecordData data;
  acquisition::RecordSettings settings;
  std::optional<formats::ChannelUnits> units;
};

// The record in `buffers` as `settings` say it was taken: its first settings.samples samples.
KeptRecord KeptRecordOf(const acquisition::SampleBuffers& buffers,
                        const acquisition::RecordSettings& settings);

}  // namespace capture
