// The chart as the acquisition code sees it: numbered series that take points one at a time.
#pragma once

#include <cstdint>

namespace acquisition {

// Colours as blue-green-red values.
inline constexpr std::uint32_t clRed = 0x0000FF;
inline constexpr std::uint32_t clBlue = 0xFF0000;

class SampleChart {
 public:
  virtual ~SampleChart() = default;
  // Removes every point of the series at position `series` (0 = first).
  virtual void ClearSeries(int series) = 0;
  // Appends a point whose X is the number of points the series already holds; a line segment is
  // drawn in the colour of the point it ends at. Only marks the chart for repainting.
  virtual void AddPoint(int series, double value, std::uint32_t color) = 0;
};

}  // namespace acquisition
