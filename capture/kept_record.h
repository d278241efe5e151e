// A record the loop took, as it is kept: its samples with their rate and time, how the card
// was set, and the units it was taken in.
#pragma once

#include <optional>

#include "acquisition/record_settings.h"
#include "acquisition/sample_buffers.h"
#include "acquisition/scope_state.h"
#include "formats/record_data.h"
#include "measurements/units.h"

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

// How the record in the window's buffers was taken: its own settings, or, before the loop has
// taken one, the controls' (as "Zapisz wyniki" has them).
acquisition::RecordSettings SettingsOnChart(const acquisition::ScopeState& state);
// The record in the window's buffers with the settings it was taken with.
formats::RecordData RecordOnChart(const acquisition::ScopeState& state);
// Its units: volts where `calibration` gives the input range it was taken with, else counts.
formats::ChannelUnits UnitsOnChart(const acquisition::ScopeState& state,
                                   const measurements::Calibration& calibration);

}  // namespace capture
