// Widmo's plot: the axes given back to spectra of another span and kept while the settings stay,
// the peaks marked where they are, and the readout at the pointer.
#include <gtest/gtest.h>

#include <qcustomplot.h>
#include <QComboBox>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "spectrum/converter_figures.h"
#include "spectrum/spectrum.h"
#include "tests/ui/menu_fixture.h"
#include "tests/ui/mouse.h"
#include "ui/chart/chart_traces.h"
#include "ui/spectrum/peak_markers_item.h"
#include "ui/spectrum/pointer_readout.h"
#include "ui/spectrum/spectrum_window.h"

namespace {

// The operator's wheel over the middle of the plot: zoomed in.
void ZoomIn(QCustomPlot& chart) {
  const QPointF centre = chart.axisRect()->rect().center();
  QWheelEvent wheel(centre, chart.mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&chart, &wheel);
}

// A spectrum of `bins` bins with one peak at `peakBin`.
ui::SpectrumLevels Levels(const QString& name, std::size_t bins, std::size_t peakBin) {
  ui::SpectrumLevels levels{name, std::vector<double>(bins, -100.0), {}};
  levels.levels[peakBin] = -3;
  return levels;
}

class SpectrumPlotTest : public testing_support::MenuFormTest {
 protected:
  ui::SpectrumWindow& OpenWidmo() {
    MenuAction("Widmo")->trigger();
    ui::SpectrumWindow* window = form->Tools().Spectrum().Window();
    window->resize(900, 650);
    return *window;
  }
  // Averaging on, so that each record taken shows in the count and its picture can be waited for.
  static void WaitForCount(ui::SpectrumWindow& window, int count) {
    QTRY_COMPARE_WITH_TIMEOUT(window.CountText(),
                              QStringLiteral("Usrednione rekordy: %1").arg(count), 5000);
  }
};

TEST_F(SpectrumPlotTest, TheAxesComeBackOnAnotherRateAndStayWhileTheSettingsStay) {
  ui::SpectrumWindow& window = OpenWidmo();
  window.AveragingBox()->setCurrentText("liniowe");
  TakeRecord();
  WaitForCount(window, 1);
  QCustomPlot& chart = *window.Chart();
  const double nyquist = form->state().record->sampleRateHz / 2;
  EXPECT_NEAR(chart.xAxis->range().upper, nyquist, 1e-9 * nyquist);

  ZoomIn(chart);
  const QCPRange zoomed = chart.xAxis->range();
  const QCPRange zoomedLevels = chart.yAxis->range();
  ASSERT_LT(zoomed.size(), nyquist * 0.9);
  TakeRecord();
  WaitForCount(window, 2);
  EXPECT_EQ(chart.xAxis->range(), zoomed);
  EXPECT_EQ(chart.yAxis->range(), zoomedLevels);

  // Another rate: the spectra span another band, and the axes are theirs again.
  ui().czest->setFocus();
  QTest::keyClick(ui().czest, Qt::Key_Left);
  TakeRecord();
  WaitForCount(window, 1);
  const double faster = form->state().record->sampleRateHz / 2;
  ASSERT_GT(faster, nyquist * 2);
  EXPECT_NEAR(chart.xAxis->range().lower, 0, 1e-9 * faster);
  EXPECT_NEAR(chart.xAxis->range().upper, faster, 1e-9 * faster);
  // The levels too: every level drawn is within the level axis.
  const QCPRange levels = chart.yAxis->range();
  bool found = false;
  const QCPRange drawn = chart.graph(0)->getValueRange(found);
  ASSERT_TRUE(found);
  EXPECT_TRUE(levels.contains(drawn.lower) && levels.contains(drawn.upper));

  // And kept again while this rate stays.
  ZoomIn(chart);
  const QCPRange zoomedAgain = chart.xAxis->range();
  ASSERT_LT(zoomedAgain.size(), faster * 0.9);
  TakeRecord();
  WaitForCount(window, 2);
  EXPECT_EQ(chart.xAxis->range(), zoomedAgain);
}

// The same on the window itself: another length (a bin of another width and another count of
// bins) or another unit gives the axes back; spectra of the same span keep the operator's view.
TEST_F(SpectrumPlotTest, AnotherLengthOrUnitGivesTheAxesBack) {
  ui::SpectrumWindow window;
  window.resize(900, 650);
  window.show();
  QCustomPlot& chart = *window.Chart();
  window.Show({Levels("INP1", 513, 40)}, 1000.0 / 1024, "dBFS", 1, {});
  const QCPRange whole = chart.xAxis->range();
  EXPECT_NEAR(whole.upper, 500, 1e-9);
  ZoomIn(chart);
  const QCPRange zoomed = chart.xAxis->range();
  ASSERT_LT(zoomed.size(), whole.size());
  window.Show({Levels("INP1", 513, 41)}, 1000.0 / 1024, "dBFS", 1, {});
  EXPECT_EQ(chart.xAxis->range(), zoomed);

  // 4096 samples at the same rate: bins of a quarter the width, four times as many.
  window.Show({Levels("INP1", 2049, 160)}, 1000.0 / 4096, "dBFS", 1, {});
  EXPECT_NEAR(chart.xAxis->range().upper, 500, 1e-9);
  ZoomIn(chart);
  ASSERT_LT(chart.xAxis->range().size(), whole.size());
  // Another unit: levels on another scale.
  window.Show({Levels("INP1", 2049, 160)}, 1000.0 / 4096, "dBV", 1, {});
  EXPECT_NEAR(chart.xAxis->range().upper, 500, 1e-9);
  EXPECT_TRUE(chart.yAxis->range().contains(-3) && chart.yAxis->range().contains(-100));
}

// Each channel's fundamental and peaks are marked at their frequencies and levels, in the trace's
// colour, each standing on a local maximum of its trace; the labels drawn lie inside the plot
// and clear of each other.
TEST_F(SpectrumPlotTest, TheMarkersStandAtThePeaks) {
  ui::SpectrumWindow& window = OpenWidmo();
  TakeRecord();
  QTRY_VERIFY_WITH_TIMEOUT(window.Text().contains("INP2: "), 5000);
  const ui::PeakMarkersItem& markers = *window.Markers();

  const auto& state = *form->state().record;
  const auto values = acquisition::RecordValues(form->state());
  spectrum::SpectrumAnalyzer analyzer;
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(channel == 0 ? "INP1" : "INP2");
    const QColor colour = ui::ChartTraces::kInputColours[channel];
    const spectrum::Spectrum taken =
        analyzer.Of(values[channel], 1, state.sampleRateHz, window.Window());
    std::vector<spectrum::Peak> expected = spectrum::HighestPeaks(taken, 5);
    const spectrum::ConverterFigures figures =
        spectrum::FiguresOf(values[channel], 1, state.sampleRateHz, window.Window(), analyzer);
    ASSERT_TRUE(figures.fundamental.has_value());
    expected.insert(expected.begin(), *figures.fundamental);
    ASSERT_GE(expected.size(), 2u);

    std::vector<ui::PeakMarkersItem::Marker> drawn;
    for (const auto& marker : markers.Markers()) {
      if (marker.colour == colour) drawn.push_back(marker);
    }
    const QCPGraph& graph = *window.Chart()->graph(channel);
    const double binHz = graph.data()->at(1)->key;
    for (const spectrum::Peak& peak : expected) {
      const auto at = std::find_if(drawn.begin(), drawn.end(), [&](const auto& marker) {
        return std::fabs(marker.key - peak.frequencyHz) < 1e-9 * state.sampleRateHz;
      });
      // A peak next to the fundamental is the fundamental's own.
      if (at == drawn.end()) {
        EXPECT_LT(std::fabs(peak.frequencyHz - figures.fundamental->frequencyHz), 1.5 * binHz)
            << "no marker at " << peak.frequencyHz << " Hz";
        continue;
      }
      EXPECT_NEAR(at->value, spectrum::LevelIn(peak.meanSquare, spectrum::LevelUnit::Dbfs, 1),
                  1e-9);
      EXPECT_TRUE(at->label.contains(QRegularExpression(R"(^[0-9.]+ k?Hz -?[0-9]+\.[0-9] dBFS$)")))
          << at->label.toStdString();
      // Never under its trace: a lobe's power is at least that of its highest bin.
      const double atBin = at->key / binHz;
      const auto highestAbout = [&](int bins) {
        double highest = -1e300;
        int top = 0;
        for (int k = std::max(1, static_cast<int>(atBin) - bins + 1);
             k <= std::min(graph.dataCount() - 1, static_cast<int>(atBin) + bins); ++k) {
          if (graph.data()->at(k)->value > highest) {
            highest = graph.data()->at(k)->value;
            top = k;
          }
        }
        return std::pair{top, highest};
      };
      EXPECT_GE(at->value, highestAbout(1).second - 1.0) << "marker at " << at->key << " Hz";
      // The fundamental, a fitted sine, stands on its lobe's top: the highest bin about it is
      // within a bin of it, and less than a dB (the window's scalloping) under it.
      if (at->rank == 0) {
        const auto [top, highest] = highestAbout(3);
        EXPECT_LE(std::fabs(top - atBin), 1.0) << "the fundamental is off its peak";
        EXPECT_NEAR(at->value, highest, 1.0);
      }
    }
    EXPECT_EQ(drawn.front().key, figures.fundamental->frequencyHz);  // the fundamental first
  }

  window.Chart()->replot();
  const std::vector<QRectF>& labels = markers.LabelRects();
  ASSERT_FALSE(labels.empty());
  const QRectF area = window.Chart()->axisRect()->rect();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(area.contains(labels[i]));
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(labels[i].intersects(labels[j]));
  }
}

// The pointer over the plot: the nearest bin's frequency and each trace's level there, read
// off the traces drawn; gone when the pointer leaves.
TEST_F(SpectrumPlotTest, TheReadoutGivesTheNearestBinUnderThePointer) {
  ui::SpectrumWindow& window = OpenWidmo();
  TakeRecord();
  QTRY_VERIFY_WITH_TIMEOUT(window.Text().contains("INP2: "), 5000);
  QCustomPlot& chart = *window.Chart();
  chart.replot();
  const QRect area = chart.axisRect()->rect();
  const double binHz = chart.graph(0)->data()->at(1)->key;
  for (const double across : {0.1, 0.37, 0.8}) {
    const QPoint at(area.left() + static_cast<int>(across * area.width()), area.center().y());
    testing_support::SendMouse(&chart, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    const int bin = static_cast<int>(std::lround(chart.xAxis->pixelToCoord(at.x()) / binHz));
    const QStringList lines = window.Readout()->Lines();
    ASSERT_EQ(lines.size(), 3) << lines.join(" | ").toStdString();
    const QRegularExpressionMatch frequency =
        QRegularExpression(R"(^([0-9.]+) (k?)Hz$)").match(lines[0]);
    ASSERT_TRUE(frequency.hasMatch()) << lines[0].toStdString();
    const double hz = frequency.captured(1).toDouble() * (frequency.captured(2) == "k" ? 1e3 : 1);
    EXPECT_NEAR(hz, bin * binHz, 5e-4 * bin * binHz + 1e-9);
    for (int channel = 0; channel < 2; ++channel) {
      const QRegularExpressionMatch level =
          QRegularExpression(R"(^(INP[12]) (-?[0-9]+\.[0-9]) dBFS$)").match(lines[1 + channel]);
      ASSERT_TRUE(level.hasMatch()) << lines[1 + channel].toStdString();
      EXPECT_EQ(level.captured(1), channel == 0 ? "INP1" : "INP2");
      EXPECT_NEAR(level.captured(2).toDouble(), chart.graph(channel)->data()->at(bin)->value,
                  0.051);
    }
  }
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&chart, &leave);
  EXPECT_TRUE(window.Readout()->Lines().isEmpty());
}

}  // namespace
