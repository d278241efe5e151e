// What reaches the pixels of the chart: every column between the first and the last sample holds
// each trace, at every record length, and a one-sample spike keeps its height.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <map>
#include <random>

#include "acquisition/readout.h"
#include "ui/chart/chart_picture.h"
#include "ui/chart/scope_chart.h"

namespace {

using ui::ScopeChart;

struct EnvelopeCase {
  const char* name;
  std::uint16_t lastIndex;
  // Channel 1 and channel 2 at sample i of n; channel 2 stays below channel 1 so neither hides
  // the other, and neither runs along a tick mark of the value axis at the left edge.
  std::function<int(std::size_t i, std::size_t n)> inp1, inp2;
};

// A few counts of converter noise, as a real card has, from a fixed seed.
int Noise(std::size_t i) {
  return static_cast<int>((i * 2654435761u >> 13) % 5) - 2;
}

const EnvelopeCase kCases[] = {
    {"FlatAndSlowRamp32k", 32767,
     [](std::size_t i, std::size_t n) {
       return -950 + static_cast<int>(2000 * i / n) + (i == 20000 ? 1500 : 0);
     },
     [](std::size_t, std::size_t) { return -1430; }},
    {"NoisyFlat32k", 32767, [](std::size_t i, std::size_t) { return 800 + Noise(i); },
     [](std::size_t i, std::size_t) { return -800 + Noise(i + 7); }},
    {"Square32k", 32767, [](std::size_t i, std::size_t) { return (i / 4000) % 2 ? 1200 : 200; },
     [](std::size_t i, std::size_t) { return (i / 1500) % 2 ? -300 : -1300; }},
    {"FlatAndRamp1k", 1023,
     [](std::size_t i, std::size_t n) { return -950 + static_cast<int>(2000 * i / n); },
     [](std::size_t, std::size_t) { return -1430; }},
    {"Flat512", 511, [](std::size_t, std::size_t) { return 1030; },
     [](std::size_t i, std::size_t) { return -1070 + Noise(i); }},
};

void PrintTo(const EnvelopeCase& c, std::ostream* out) {
  *out << c.name;
}

class ChartEnvelopeTest : public testing::TestWithParam<EnvelopeCase> {
 protected:
  ChartEnvelopeTest() {
    chart.resize(529, 401);  // the window's chart
    chart.show();
    const EnvelopeCase& c = GetParam();
    const std::size_t n = c.lastIndex + 1u;
    for (std::size_t i = 0; i < n; ++i) {
      buffers->Inp1[i] = c.inp1(i, n);
      buffers->Inp2[i] = c.inp2(i, n);
    }
    acquisition::PlotSamples(chart, *buffers, c.lastIndex);
    chart.replot();
  }

  // Columns from the first to the last sample's pixel that lack the colour.
  static std::vector<int> ColumnsWithout(const QImage& image, const QColor& colour, int first,
                                         int last, int top, int bottom) {
    std::vector<int> missing;
    for (int x = first; x <= last; ++x) {
      bool found = false;
      for (int y = top; y <= bottom && !found; ++y) found = image.pixelColor(x, y) == colour;
      if (!found) missing.push_back(x);
    }
    return missing;
  }

  void ExpectEveryColumn(const QImage& image) {
    const double scale = static_cast<double>(image.width()) / chart.width();
    const QRect plot = chart.axisRect()->rect();
    const int first = static_cast<int>(std::ceil(chart.xAxis->coordToPixel(0) * scale)) + 1;
    const int last =
        static_cast<int>(std::floor(chart.xAxis->coordToPixel(GetParam().lastIndex) * scale)) - 1;
    const int top = static_cast<int>(plot.top() * scale);
    const int bottom = static_cast<int>(plot.bottom() * scale);
    ASSERT_GT(last - first, 400 * scale);
    const auto noRed = ColumnsWithout(image, Qt::red, first, last, top, bottom);
    const auto noBlue = ColumnsWithout(image, Qt::blue, first, last, top, bottom);
    EXPECT_TRUE(noRed.empty()) << noRed.size() << " columns without INP1, first at x "
                               << (noRed.empty() ? 0 : noRed.front());
    EXPECT_TRUE(noBlue.empty()) << noBlue.size() << " columns without INP2, first at x "
                                << (noBlue.empty() ? 0 : noBlue.front());
  }

  // Each column reaches the lowest and the highest sample of channel 1 that falls in it.
  void ExpectColumnExtents(const QImage& image) {
    const double scale = static_cast<double>(image.width()) / chart.width();
    std::map<int, std::pair<int, int>> extents;  // column -> lowest, highest
    for (std::size_t i = 0; i <= GetParam().lastIndex; ++i) {
      const int x = static_cast<int>(std::floor(chart.xAxis->coordToPixel(i) * scale));
      const int value = buffers->Inp1[i];
      auto [it, added] = extents.try_emplace(x, value, value);
      it->second = {std::min(it->second.first, value), std::max(it->second.second, value)};
    }
    // The value axis' line covers the first column; the plot's clip ends before the last one.
    extents.erase(extents.begin());
    extents.erase(std::prev(extents.end()));
    const auto reaches = [&](int x, int value) {
      const int y = static_cast<int>(std::lround(chart.yAxis->coordToPixel(value) * scale));
      for (int dy = -1; dy <= 1; ++dy) {
        if (image.pixelColor(x, y + dy) == Qt::red) return true;
      }
      return false;
    };
    int short_ = 0, first = -1;
    for (const auto& [x, range] : extents) {
      if (!reaches(x, range.first) || !reaches(x, range.second)) {
        if (short_++ == 0) first = x;
      }
    }
    EXPECT_EQ(short_, 0) << "columns whose INP1 falls short of its samples' extent, first at x "
                         << first;
  }

  std::unique_ptr<acquisition::SampleBuffers> buffers =
      std::make_unique<acquisition::SampleBuffers>();
  ScopeChart chart;
};

TEST_P(ChartEnvelopeTest, EachColumnSpansItsSamplesFromLowestToHighest) {
  ExpectColumnExtents(chart.grab().toImage());
}

TEST_P(ChartEnvelopeTest, EveryColumnHoldsBothTracesOnScreen) {
  ExpectEveryColumn(chart.grab().toImage());
}

TEST_P(ChartEnvelopeTest, EveryColumnHoldsBothTracesInTheExportedPicture) {
  ExpectEveryColumn(ui::ChartImage(chart));
}

INSTANTIATE_TEST_SUITE_P(Records, ChartEnvelopeTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChartEnvelope, OneSampleSpikeReachesItsValue) {
  ScopeChart chart;
  chart.resize(529, 401);
  chart.show();
  auto buffers = std::make_unique<acquisition::SampleBuffers>();
  for (std::size_t i = 0; i < 32768; ++i) buffers->Inp1[i] = Noise(i);
  buffers->Inp1[20000] = 1800;
  acquisition::PlotSamples(chart, *buffers, 32767);
  chart.replot();
  const QImage image = chart.grab().toImage();
  const double scale = static_cast<double>(image.width()) / chart.width();
  const int column = static_cast<int>(std::lround(chart.xAxis->coordToPixel(20000) * scale));
  const int peak = static_cast<int>(std::lround(chart.yAxis->coordToPixel(1800) * scale));
  const int reach = static_cast<int>(std::ceil(scale));
  bool reached = false;
  for (int x = column - reach; x <= column + reach; ++x) {
    for (int y = peak - reach; y <= peak + reach; ++y) reached |= image.pixelColor(x, y) == Qt::red;
  }
  EXPECT_TRUE(reached) << "no red near (" << column << ", " << peak << ")";
}

}  // namespace
