// The measurements of one channel of a record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace measurements {

// The converter's ends as sample values (codes 0 and 4095, less 2047): a channel that touches
// one is clipped.
inline constexpr std::int32_t kLowestCount = -2047;
inline constexpr std::int32_t kHighestCount = 2048;

// Each value is empty when it cannot be measured: no samples; a flat signal or fewer than two
// rising crossings of the mid level (frequency, period, duty cycle); no whole edge (rise and
// fall time); a clipped channel (peak-to-peak, rise and fall time, whose amplitude is unknown).
struct ChannelMeasurements {
  std::optional<double> minimum, maximum, peakToPeak;  // counts
  std::optional<double> mean, rms, acRms;              // counts; AC RMS about the mean
  std::optional<double> frequency;                     // Hz
  std::optional<double> period;                        // s
  std::optional<double> dutyCycle;                     // % of each period above the mid level
  std::optional<double> riseTime, fallTime;            // s, 10 % to 90 % of the amplitude
  int periods = 0;       // whole periods the frequency and duty cycle are taken over
  bool clipped = false;  // a sample at one of the converter's ends
};

// The share of the peak-to-peak amplitude on either side of the mid level that a crossing must
// pass, so that noise on a slow edge does not count as more crossings.
inline constexpr double kHysteresis = 0.1;
// A signal whose peak-to-peak is below this many counts (half a percent of the converter's
// range, above its few counts of noise) is flat: it has no frequency, duty cycle or edges.
inline constexpr double kFlatBelow = 20;

// Measures `samples` (counts, index 0 first) taken at `sampleRateHz`. Times are interpolated
// linearly between samples.
ChannelMeasurements Measure(std::span<const std::int32_t> samples, double sampleRateHz);

}  // namespace measurements
