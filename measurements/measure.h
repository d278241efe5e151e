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

// Each value is empty when it cannot be measured: no samples; a flat signal, fewer than two
// rising crossings of the mid level or crossings that do not repeat evenly (frequency, period,
// duty cycle); no whole edge, an edge slower than the period, or rising crossings that do not
// repeat (noise: its edges are no edges of a signal) (rise and fall time); a clipped channel
// (peak-to-peak, rise and fall time, whose amplitude is unknown); an unknown rate (every time
// and the frequency).
//
// The levels edges and crossings are measured against follow IEEE 181 for pulses: base and top
// are the modes of the histogram's lower and upper part (split at the mean), so overshoot,
// ringing or a glitch move neither the 10 % and 90 % levels nor the mid level between them; a
// part with no clear mode (a ramp, a triangle) takes the record's minimum or maximum instead.
struct ChannelMeasurements {
  std::optional<double> minimum, maximum, peakToPeak;  // counts
  std::optional<double> base, top;                     // counts: the histogram's two levels
  std::optional<double> mean, rms, acRms;              // counts; AC RMS about the mean
  std::optional<double> frequency;                     // Hz
  std::optional<double> period;                        // s
  std::optional<double> dutyCycle;                     // % of each period above the mid level
  std::optional<double> riseTime, fallTime;            // s, 10 % to 90 % from base to top,
                                                       // the median of the record's edges
  // The edge is faster than the samples resolve (kEdgeResolutionSamples): its time holds that
  // bound, and only "less than" it is known.
  bool riseBelowResolution = false, fallBelowResolution = false;
  int periods = 0;       // whole periods the frequency and duty cycle are taken over
  bool clipped = false;  // a sample at one of the converter's ends
};

// The share of the peak-to-peak amplitude on either side of the mid level that a crossing must
// pass, so that noise on a slow edge does not count as more crossings.
inline constexpr double kHysteresis = 0.1;
// A signal whose top and base are closer than this many counts (half a percent of the
// converter's range, above its few counts of noise) is flat: it has no frequency, duty cycle or
// edges.
inline constexpr double kFlatBelow = 20;
// Rising crossings repeat when most of their spacings lie within this share of the median
// spacing (and kQuantisationSamples more) of it; otherwise (noise, a burst) no frequency is
// given for them.
inline constexpr double kMostPeriodJitter = 0.1;
// An edge that jumps between two samples puts its crossing on the sample grid, so the spacings
// of a clean square of 6.55 samples are 6 and 7: a sample of spacing is no unevenness.
inline constexpr double kQuantisationSamples = 1;
// The fastest 10-90 % edge, in samples, that interpolating between samples times within about
// 5 %: a linear edge of 2 samples reads 12 % slow, one of 1 sample 50 %, over the phases the
// samples can take; from 3 samples on the reading is within 5 %. A faster reading is given as
// this bound, flagged.
inline constexpr double kEdgeResolutionSamples = 3;

// Measures `samples` (counts, index 0 first) taken at `sampleRateHz` (0: unknown). Times are
// interpolated linearly between samples. `marker`: a sample that is no measurement (the card's
// trigger marker), left out of the levels and bridged by its neighbours for the times.
ChannelMeasurements Measure(std::span<const std::int32_t> samples, double sampleRateHz,
                            std::optional<std::size_t> marker = std::nullopt);
// The same of counts with fractions (an average of records), never rounded.
ChannelMeasurements Measure(std::span<const double> samples, double sampleRateHz,
                            std::optional<std::size_t> marker = std::nullopt);

}  // namespace measurements
