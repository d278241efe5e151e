/*
 * Pins down how a reading gets its unit and scale from the calibration, and how a value with its
 * unit is written as text.
 */
#include "measurements/units.h"

#include <gtest/gtest.h>

namespace {

using measurements::Calibration;

TEST(UnitsTest, UncalibratedIsCountsAndCalibratedIsVoltsWithTheProbe) {
  Calibration calibration;
  EXPECT_EQ(measurements::UnitFor(calibration, false, 0).unit, measurements::Unit::Counts);
  // The scale is indexed by the range switch (1 = on), the probe factor by channel, so channel 1
  // with the range on gives 0.005 * 10 = 0.05 volts per count.
  calibration.voltsPerCount[1] = 0.005;  // "zakres nap. wej." on
  calibration.probe[1] = 10;
  EXPECT_EQ(measurements::UnitFor(calibration, false, 1).unit,
            measurements::Unit::Counts);  // range off: unset
  const auto ranged = measurements::UnitFor(calibration, true, 1);
  EXPECT_EQ(ranged.unit, measurements::Unit::Volts);
  EXPECT_DOUBLE_EQ(ranged.perCount, 0.05);
  // Channel 0 shares the range's scale but not channel 1's probe factor.
  EXPECT_DOUBLE_EQ(measurements::UnitFor(calibration, true, 0).perCount, 0.005);
}

TEST(UnitsTest, ValuesAreWrittenWithAnSiPrefix) {
  // 1/3 shows the rounding to four significant digits; zero takes no prefix.
  const std::pair<std::optional<double>, const char*> cases[] = {
      {2500.0, "2.5 kHz"}, {0.00125, "1.25 mHz"}, {1.0 / 3, "333.3 mHz"},          {0.0, "0 Hz"},
      {2e-7, "200 nHz"},   {-0.5, "-500 mHz"},    {std::nullopt, "not measurable"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(measurements::FormatValue(value, measurements::Unit::Hertz), text);
  }
  // Counts get no prefix, only rounding.
  EXPECT_EQ(measurements::FormatValue(1499.5, measurements::Unit::Counts), "1500 counts");
  EXPECT_EQ(measurements::FormatValue(25.0, measurements::Unit::Percent), "25 %");
}

}  // namespace
