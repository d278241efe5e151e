// The checks every reader makes of the values it takes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "card/ports.h"

namespace formats {

inline constexpr std::size_t kMostSamples = 32768;  // the card's memory
// No limit on the samples taken: a file's whole rest, for the tools that analyse it.
inline constexpr std::size_t kAllSamples = std::numeric_limits<std::size_t>::max();

// How many of a file's `total` samples are taken from sample `from` on, `most` at most.
inline std::size_t SamplesTaken(std::size_t total, std::size_t from, std::size_t most) {
  return from >= total ? 0 : std::min(total - from, most);
}
// Whether the file's sample `index` is among those taken from `from` on, `most` at most
// (without overflow for kAllSamples).
inline bool SampleTaken(std::size_t index, std::size_t from, std::size_t most) {
  return index >= from && index - from < most;
}

// A unit per count a file may carry: positive and finite, within what a calibration can be (a
// volt per count in 1e12 down to a megavolt per count). Anything else would read every sample
// as 0, flip their sign or divide by zero.
inline constexpr double kLeastFactor = 1e-12, kMostFactor = 1e6;
inline bool UsableFactor(double perCount) {
  return std::isfinite(perCount) && perCount >= kLeastFactor && perCount <= kMostFactor;
}

// A value read from a file, turned back into counts with `perCount`. One rule for every format
// and magnitude: a value within float32's precision (which .sr and WAV keep values in) of a
// whole count is that count; any other keeps its fraction (an average of records), unless
// `wholeOnly` says the file holds the card's own counts. A value beyond the samples' range is
// held at its end, where the measurements read the channel as clipped. Empty, with `why`, for a
// value that is no number, or no whole count where one must be.
inline std::optional<double> CountOf(double value, double perCount, bool wholeOnly,
                                     std::string& why) {
  const double counts = value / perCount;
  if (!std::isfinite(counts)) {
    why = "value " + std::to_string(value) + " is no number of counts";
    return std::nullopt;
  }
  const double whole = std::round(counts);
  const bool near = std::fabs(counts - whole) <= 3e-7 * std::max(1.0, std::fabs(whole));
  if (wholeOnly && !near) {
    why = "value " + std::to_string(value) + " is no whole converter count";
    return std::nullopt;
  }
  return std::clamp(near ? whole : counts, static_cast<double>(card::kLowestSample),
                    static_cast<double>(card::kHighestSample));
}

}  // namespace formats
