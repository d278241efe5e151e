// Counts to volts: the operator's calibration of the two input ranges and the probes.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace measurements {

// Volts per count for each input range (index 0: "zakres nap. wej." off, 1: on) and the probe
// factor of each channel (10 for a 10:1 probe). A range without volts per count measures in
// counts.
struct Calibration {
  std::array<std::optional<double>, 2> voltsPerCount;
  std::array<double, 2> probe{1.0, 1.0};
};

// The unit of uncalibrated values in the operator's (Polish) texts.
inline constexpr const char* kCountsPolish = "kodow";

// How one channel's values are shown: a factor from counts and its unit.
struct ValueUnit {
  double perCount = 1.0;
  const char* unit = "counts";
  bool volts = false;
};

// The unit for a channel (0 or 1) of a record taken with the input-range bit `inputRange`.
ValueUnit UnitFor(const Calibration& calibration, bool inputRange, int channel);
// Both channels' units.
std::array<ValueUnit, 2> UnitsFor(const Calibration& calibration, bool inputRange);

// A value with its unit in engineering form ("1.25 mV", "2.5 kHz"; counts, "kodow" and "%" with
// no prefix: "1500 counts"), or
// `notMeasurable` when there is none.
std::string FormatValue(const std::optional<double>& value, const char* unit,
                        const char* notMeasurable = "not measurable");

}  // namespace measurements
