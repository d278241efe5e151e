// The checks every reader makes of the values it takes.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "card/ports.h"

namespace formats {

inline constexpr std::size_t kMostSamples = 32768;  // the card's memory

// A unit per count a file may carry: positive and finite, within what a calibration can be (a
// volt per count in 1e12 down to a megavolt per count). Anything else would read every sample
// as 0, flip their sign or divide by zero.
inline bool UsableFactor(double perCount) {
  return std::isfinite(perCount) && perCount >= 1e-12 && perCount <= 1e6;
}

// A value read from a file, turned back into counts with `perCount`: empty when it is not
// near a whole count or lies outside the range a sample can carry; `why` says which.
inline std::optional<std::int32_t> CountOf(double value, double perCount, std::string& why) {
  const double counts = value / perCount;
  const double whole = std::round(counts);
  if (!std::isfinite(counts) || whole < card::kLowestSample || whole > card::kHighestSample) {
    why = "value " + std::to_string(value) + " outside the samples' range";
    return std::nullopt;
  }
  if (std::fabs(counts - whole) > 1e-3 * std::max(1.0, std::fabs(whole))) {
    why = "value " + std::to_string(value) + " is no whole converter count";
    return std::nullopt;
  }
  return static_cast<std::int32_t>(whole);
}

}  // namespace formats
