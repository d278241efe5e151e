// Counts to volts: the operator's calibration of the two input ranges and the probes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace measurements {

// Volts per count for each input range (index 0: "zakres nap. wej." off, 1: on) and the probe
// factor of each channel (10 for a 10:1 probe). A range without volts per count measures in
// counts.
struct Calibration {
  std::array<std::optional<double>, 2> voltsPerCount;
  std::array<double, 2> probe{1.0, 1.0};
};

// The language of the texts a value is shown in: the tools' English, the window's Polish.
enum class Language { English, Polish };

// What a value is in.
enum class Unit { Counts, Volts, Seconds, Hertz, Percent };

// Its symbol: "counts" ("kodow" in Polish), "V", "s", "Hz", "%".
const char* SymbolOf(Unit unit, Language language = Language::English);
// The unit a symbol names ("V", "counts"); nothing for another.
std::optional<Unit> UnitNamed(std::string_view symbol);

// How one channel's values are shown: a factor from counts and its unit.
struct ValueUnit {
  double perCount = 1.0;
  Unit unit = Unit::Counts;
  bool volts() const { return unit == Unit::Volts; }
};

// The unit for a channel (0 or 1) of a record taken with the input-range bit `inputRange`.
ValueUnit UnitFor(const Calibration& calibration, bool inputRange, int channel);
// Both channels' units.
std::array<ValueUnit, 2> UnitsFor(const Calibration& calibration, bool inputRange);

// A value with its unit in engineering form ("1.25 mV", "2.5 kHz"; counts and "%" with no
// prefix: "1500 counts", "1500 kodow"), or `notMeasurable` when there is none.
std::string FormatValue(const std::optional<double>& value, Unit unit,
                        Language language = Language::English,
                        const char* notMeasurable = "not measurable");

// A number with `significantDigits` digits at most, as printf's %g writes it, with `decimal`
// for its point: what the files and the calibration keep.
std::string NumberText(double value, int significantDigits, char decimal = '.');
// A number to the fewest digits that read back to the same double.
std::string NumberText(double value, char decimal = '.');

}  // namespace measurements
