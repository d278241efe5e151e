/*
 * Copies samples out of the reusable acquisition buffers into a record that owns them, while the
 * functions for the chart all take their settings from SettingsOnChart, so samples, rate and units
 * describe the same record.
 */
#include "capture/kept_record.h"

#include <algorithm>

namespace capture {

KeptRecord KeptRecordOf(const acquisition::SampleBuffers& buffers,
                        const acquisition::RecordSettings& settings) {
  // Capped at the size of Inp1, so a larger count in the settings cannot run past its end; Inp2 is
  // cut at the same n.
  const auto n =
      static_cast<std::ptrdiff_t>(std::min<std::size_t>(settings.samples, buffers.Inp1.size()));
  KeptRecord record;
  record.data.inp1.assign(buffers.Inp1.begin(), buffers.Inp1.begin() + n);
  record.data.inp2.assign(buffers.Inp2.begin(), buffers.Inp2.begin() + n);
  record.data.sampleRateHz = settings.sampleRateHz;
  // A default time point means the capture time is unknown, and takenAt then stays as constructed.
  if (settings.capturedAt != std::chrono::system_clock::time_point{}) {
    record.data.takenAt = formats::TakenAtOf(settings.capturedAt);
  }
  record.settings = settings;
  return record;
}

acquisition::RecordSettings SettingsOnChart(const acquisition::ScopeState& state) {
  return state.record.value_or(acquisition::RecordSettingsOf(state.konfig, state.LastIndex, {}));
}

formats::RecordData RecordOnChart(const acquisition::ScopeState& state) {
  return KeptRecordOf(state, SettingsOnChart(state)).data;
}

formats::ChannelUnits UnitsOnChart(const acquisition::ScopeState& state,
                                   const measurements::Calibration& calibration) {
  return measurements::UnitsFor(calibration, SettingsOnChart(state).inputRange);
}

}  // namespace capture
