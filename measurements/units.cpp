#include "measurements/units.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace measurements {

ValueUnit UnitFor(const Calibration& calibration, bool inputRange, int channel) {
  const auto& perCount = calibration.voltsPerCount[inputRange ? 1 : 0];
  if (!perCount) return {};
  return {*perCount * calibration.probe.at(static_cast<std::size_t>(channel)), "V", true};
}

std::array<ValueUnit, 2> UnitsFor(const Calibration& calibration, bool inputRange) {
  return {UnitFor(calibration, inputRange, 0), UnitFor(calibration, inputRange, 1)};
}

std::string FormatValue(const std::optional<double>& value, const char* unit,
                        const char* notMeasurable) {
  if (!value) return notMeasurable;
  char text[64];
  // Counts and percentages as they are; seconds, hertz and volts with an SI prefix.
  const bool plain = std::strcmp(unit, "counts") == 0 || std::strcmp(unit, kCountsPolish) == 0 ||
                     std::strcmp(unit, "%") == 0;
  if (plain || *value == 0) {
    std::snprintf(text, sizeof text, "%.4g %s", *value, unit);
    return text;
  }
  static constexpr struct {
    double scale;
    const char* prefix;
  } kPrefixes[] = {{1e9, "G"},  {1e6, "M"},  {1e3, "k"}, {1, ""},
                   {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}};
  const double magnitude = std::fabs(*value);
  for (const auto& p : kPrefixes) {
    if (magnitude >= p.scale * 0.9995 || p.scale == 1e-9) {
      std::snprintf(text, sizeof text, "%.4g %s%s", *value / p.scale, p.prefix, unit);
      return text;
    }
  }
  return notMeasurable;
}

}  // namespace measurements
