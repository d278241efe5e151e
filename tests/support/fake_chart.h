// A chart for tests: keeps every point it is given.
#pragma once

#include <array>
#include <vector>

#include "acquisition/sample_chart.h"

namespace testing_support {

// Points gather in one of four series until a clear empties it, while the log of clears keeps
// growing across them.
struct FakePoint {
  double x;
  double value;
  std::uint32_t color;
};

class FakeChart : public acquisition::SampleChart {
 public:
  std::array<std::vector<FakePoint>, 4> series;
  std::vector<int> clears;

  void ClearSeries(int index) override {
    clears.push_back(index);
    series.at(index).clear();
  }
  void AddPoint(int index, double value, std::uint32_t color) override {
    auto& points = series.at(index);
    // The size before the push serves as x: 0, 1, 2, then 0 again after a clear.
    points.push_back({static_cast<double>(points.size()), value, color});
  }
};

}  // namespace testing_support
