/*
 * Picks the factor that turns a channel's counts into volts, and writes values as text.
 * FormatValue takes a value already scaled to its unit and gets the symbol from SymbolOf. Both
 * NumberText overloads go through std::to_chars, which ignores the C locale, and then swap the
 * point in WithDecimal. No state is kept between calls.
 */
#include "measurements/units.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace measurements {

ValueUnit UnitFor(const Calibration& calibration, bool inputRange, int channel) {
  const auto& perCount = calibration.voltsPerCount[inputRange ? 1 : 0];
  if (!perCount) return {};
  // The probe factor multiplies the range's: 0.01 V per count behind a 10:1 probe gives 0.1 V per
  // count. A channel other than 0 or 1 makes at() throw.
  return {*perCount * calibration.probe.at(static_cast<std::size_t>(channel)), Unit::Volts};
}

std::array<ValueUnit, 2> UnitsFor(const Calibration& calibration, bool inputRange) {
  return {UnitFor(calibration, inputRange, 0), UnitFor(calibration, inputRange, 1)};
}

const char* SymbolOf(Unit unit, Language language) {
  switch (unit) {
    case Unit::Counts:
      return language == Language::Polish ? "kodow" : "counts";
    case Unit::Volts:
      return "V";
    case Unit::Seconds:
      return "s";
    case Unit::Hertz:
      return "Hz";
    case Unit::Percent:
      return "%";
  }
  return "";
}

std::optional<Unit> UnitNamed(std::string_view symbol) {
  if (symbol == "V") return Unit::Volts;
  if (symbol == "counts") return Unit::Counts;
  return std::nullopt;
}

std::string FormatValue(const std::optional<double>& value, Unit unit, Language language,
                        const char* notMeasurable) {
  if (!value) return notMeasurable;
  const char* symbol = SymbolOf(unit, language);
  char text[64];
  // Counts and percentages as they are; seconds, hertz and volts with an SI prefix.
  if (unit == Unit::Counts || unit == Unit::Percent || *value == 0) {
    std::snprintf(text, sizeof text, "%.4g %s", *value, symbol);
    return text;
  }
  static constexpr struct {
    double scale;
    const char* prefix;
  } kPrefixes[] = {{1e9, "G"},  {1e6, "M"},  {1e3, "k"}, {1, ""},
                   {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}};
  const double magnitude = std::fabs(*value);
  for (const auto& p : kPrefixes) {
    // The 0.9995 keeps four-digit rounding from showing "1000 Hz": 999.97 Hz passes 999.5 and
    // reads "1 kHz". The last prefix takes whatever is smaller, so 2e-12 s reads "0.002 ns".
    if (magnitude >= p.scale * 0.9995 || p.scale == 1e-9) {
      std::snprintf(text, sizeof text, "%.4g %s%s", *value / p.scale, p.prefix, symbol);
      return text;
    }
  }
  return notMeasurable;
}

namespace {

std::string WithDecimal(const char* from, const char* to, char decimal) {
  std::string number(from, to);
  for (char& c : number) {
    if (c == '.') c = decimal;
  }
  return number;
}

}  // namespace

std::string NumberText(double value, int significantDigits, char decimal) {
  char text[40];
  // to_chars writes no terminating zero, so end.ptr marks where the number stops.
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, significantDigits);
  return WithDecimal(text, end.ptr, decimal);
}

std::string NumberText(double value, char decimal) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, value);
  return WithDecimal(text, end.ptr, decimal);
}

}  // namespace measurements
