/*
 * Drives a shown chart with synthetic mouse events and checks the axis ranges, the rubber band,
 * the animation and the painted pixels. The fixture plots a 512-point record first, so each test
 * starts from the unzoomed view. A left drag right and down zooms in animated steps, a left drag
 * in another direction returns at once, and a right drag pans. Tests that need the settled view
 * after a zoom wait for the animation before they read ranges or drag again. Positions come from
 * fractions of the plot area, turned into pixels, so they don't depend on the width of the
 * margins.
 */
#include "ui/chart/scope_chart.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "acquisition/readout.h"
#include "tests/ui/mouse.h"

namespace {

using testing_support::Drag;
using testing_support::SendMouse;
using ui::ScopeChart;

class ScopeChartTest : public testing::Test {
 protected:
  // INP1 climbs from -500 to 499 and starts over, INP2 falls from 1000 to -999, so both stay well
  // within the fixed level axis of -2100 to 2100 and neither trace hides the other.
  ScopeChartTest() {
    chart.resize(529, 401);
    chart.show();
    for (std::size_t i = 0; i < acquisition::kBufferLength; ++i) {
      buffers->Inp1[i] = static_cast<int>(i % 1000) - 500;
      buffers->Inp2[i] = 1000 - static_cast<int>(i % 2000);
    }
    Plot(511);
  }
  // The argument is the index of the last sample, not a count: 511 plots 512 points. PlotSamples
  // only queues a repaint, so the replot here brings the layout up to date before a test asks for
  // pixel positions.
  void Plot(std::uint16_t n) {
    acquisition::PlotSamples(chart, *buffers, n);
    chart.replot();
  }
  // The fractions run from the top left corner, so a larger fy lies lower on the screen and at a
  // smaller level on the value axis.
  QPoint PlotPoint(double fx, double fy) const {
    const QRect r = chart.axisRect()->rect();
    return {r.left() + static_cast<int>(fx * r.width()),
            r.top() + static_cast<int>(fy * r.height())};
  }
  QCPRange X() const { return chart.xAxis->range(); }
  QCPRange Y() const { return chart.yAxis->range(); }
  void ExpectUnzoomed(double largestX) {
    EXPECT_FALSE(chart.IsZoomed());
    EXPECT_DOUBLE_EQ(Y().lower, -2100);
    EXPECT_DOUBLE_EQ(Y().upper, 2100);
    EXPECT_DOUBLE_EQ(X().lower, 0);
    EXPECT_DOUBLE_EQ(X().upper, largestX);
  }
  // The wait runs the event loop, without which the timer that spaces the frames would not fire.
  void FinishAnimation() {
    QTRY_VERIFY_WITH_TIMEOUT(!chart.IsAnimating(), 5000);
    chart.replot();
  }

  std::unique_ptr<acquisition::SampleBuffers> buffers =
      std::make_unique<acquisition::SampleBuffers>();
  ScopeChart chart;
};

TEST_F(ScopeChartTest, SettingsOfTheChart) {
  EXPECT_EQ(chart.Title()->text(),
            "Lewy przycisk myszki skaluje,(rysowanie w gore przywraca) a prawy panuje");
  // QFont::family() gives the family asked for, not the one the system found, so this holds even
  // where Arial is not installed.
  EXPECT_EQ(chart.Title()->font().family(), "Arial");
  EXPECT_EQ(chart.Title()->font().pixelSize(), 13);
  EXPECT_FALSE(chart.Title()->font().bold());
  EXPECT_FALSE(chart.Title()->font().italic());
  EXPECT_EQ(chart.Title()->textColor(), QColor(Qt::blue));
  EXPECT_EQ(chart.Foot()->text(), "Czerwony - KAN1,            Niebieski - KAN2 ");
  EXPECT_TRUE(chart.Foot()->font().italic());
  EXPECT_EQ(chart.Foot()->font().pixelSize(), 13);
  EXPECT_EQ(chart.Foot()->textColor(), QColor(Qt::yellow));
  // Title above the plot, foot below it.
  EXPECT_LT(chart.Title()->outerRect().bottom(), chart.axisRect()->outerRect().top() + 1);
  // The one pixel of slack here and above lets neighbours share a single pixel row but not overlap
  // further.
  EXPECT_GT(chart.Foot()->outerRect().top(), chart.axisRect()->outerRect().bottom() - 1);
  EXPECT_FALSE(chart.legend->visible());
  EXPECT_TRUE(chart.xAxis->visible());
  EXPECT_TRUE(chart.yAxis->visible());
  EXPECT_FALSE(chart.xAxis2->visible());
  EXPECT_FALSE(chart.yAxis2->visible());
  EXPECT_EQ(chart.axisRect()->backgroundBrush().style(), Qt::NoBrush);
  ASSERT_EQ(chart.graphCount(), 4);
  const QColor colors[] = {Qt::red, QColor(0, 128, 0), Qt::yellow, Qt::blue};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(chart.Series(i)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    EXPECT_EQ(chart.Series(i)->lineStyle(), QCPGraph::lsLine);
    // The first two series take their channels' colours when plotted, so the first two entries of
    // the table are not compared here.
    if (i >= 2) {
      EXPECT_EQ(chart.Series(i)->pen().color(), colors[i]) << i;
    }
  }
}

TEST_F(ScopeChartTest, ChannelsDrawnInTheirPointsColours) {
  EXPECT_EQ(chart.Series(0)->pen().color(), QColor(Qt::red));
  EXPECT_EQ(chart.Series(1)->pen().color(), QColor(Qt::blue));  // not the series' green
  EXPECT_EQ(chart.Series(2)->dataCount(), 0);
  EXPECT_EQ(chart.Series(3)->dataCount(), 0);
}

// The axis ends exactly at the last index, with no margin and no rounding up to a neat tick, for a
// short record and for one of 32768 points.
TEST_F(ScopeChartTest, PointsLieAtTheirIndexAndAxesFitExactly) {
  ASSERT_EQ(chart.Series(0)->dataCount(), 512);
  EXPECT_DOUBLE_EQ(chart.Series(0)->data()->at(0)->key, 0);
  EXPECT_DOUBLE_EQ(chart.Series(0)->data()->at(511)->key, 511);
  EXPECT_DOUBLE_EQ(chart.Series(1)->data()->at(100)->value, buffers->Inp2[100]);
  ExpectUnzoomed(511);
  Plot(32767);
  ExpectUnzoomed(32767);
}

TEST_F(ScopeChartTest, PlottingOnlyQueuesOneRepaint) {
  QCoreApplication::processEvents();  // whatever the fixture left queued
  QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
  // Called directly and not through Plot(), whose own replot would draw at once and add to the
  // count.
  acquisition::PlotSamples(chart, *buffers, 1023);
  EXPECT_EQ(replots.count(), 0);  // nothing drawn while the handler runs
  QCoreApplication::processEvents();
  EXPECT_EQ(replots.count(), 1);
  EXPECT_DOUBLE_EQ(X().upper, 1023);
}

TEST_F(ScopeChartTest, LeftDragRightAndDownZoomsToTheRectangleAnimated) {
  // The corners are converted to axis values before the drag, because the zoom changes what each
  // pixel stands for.
  const QPoint from = PlotPoint(0.2, 0.3), to = PlotPoint(0.6, 0.7);
  const double x0 = chart.xAxis->pixelToCoord(from.x()), x1 = chart.xAxis->pixelToCoord(to.x());
  // Pixel rows grow downwards, so the lower level comes from the bottom of the rectangle, to.y().
  const double y0 = chart.yAxis->pixelToCoord(to.y()), y1 = chart.yAxis->pixelToCoord(from.y());
  QVector<QCPRange> xs;
  QObject::connect(&chart, &ScopeChart::ZoomFrameApplied,
                   [&](int) { xs.push_back(chart.xAxis->range()); });

  Drag(&chart, Qt::LeftButton, from, to);
  EXPECT_EQ(xs.size(), 1);  // the first frame at once, the rest spaced by the timer
  EXPECT_TRUE(chart.IsZoomed());
  FinishAnimation();

  // One range more than kZoomFrames: the extra, last step sets the target itself.
  ASSERT_EQ(xs.size(), ScopeChart::kZoomFrames + 1);
  double lower = 0, upper = 511;
  // Each frame covers a third of the distance left. With targets near 102 and 307, the lower end
  // goes 0, 34, 57 and the upper 511, 443, 397. Such steps come close but never arrive, which is
  // why the exact values are checked separately after the loop.
  for (int frame = 0; frame < ScopeChart::kZoomFrames; ++frame) {
    lower += (x0 - lower) / 3;
    upper += (x1 - upper) / 3;
    EXPECT_NEAR(xs[frame].lower, lower, 1e-9) << frame;
    EXPECT_NEAR(xs[frame].upper, upper, 1e-9) << frame;
  }
  EXPECT_DOUBLE_EQ(X().lower, x0);
  EXPECT_DOUBLE_EQ(X().upper, x1);
  EXPECT_DOUBLE_EQ(Y().lower, y0);
  EXPECT_DOUBLE_EQ(Y().upper, y1);
}

TEST_F(ScopeChartTest, RubberBandFollowsTheLeftDragOnly) {
  const QPoint from = PlotPoint(0.2, 0.2), to = PlotPoint(0.5, 0.5);
  // The events are sent one by one because the band exists only between press and release, which
  // Drag() would run through in one call.
  SendMouse(&chart, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(&chart, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(chart.RubberBand(), QRect(from, to));
  SendMouse(&chart, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(chart.RubberBand().has_value());

  SendMouse(&chart, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
  EXPECT_FALSE(chart.RubberBand().has_value());
  SendMouse(&chart, QEvent::MouseButtonRelease, from, Qt::RightButton, Qt::NoButton);
}

// The release lies right of and below the press, far enough to zoom, so only the starting place
// can stop it.
TEST_F(ScopeChartTest, DragStartingOutsideTheAxesDoesNothing) {
  const QPoint title = chart.Title()->outerRect().center();
  SendMouse(&chart, QEvent::MouseButtonPress, title, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(chart.RubberBand().has_value());
  SendMouse(&chart, QEvent::MouseButtonRelease, PlotPoint(0.8, 0.8), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(chart.IsZoomed());
}

TEST_F(ScopeChartTest, DragStartingOnTheValueAxisZooms) {
  const QRect axis = chart.axisRect()->outerRect();
  // outerRect() takes in the margin with the axis labels while rect() is the plot area alone, so
  // this point lies left of the plot, beside the value axis.
  const QPoint onAxis(axis.left() + 5, chart.axisRect()->rect().top() + 20);
  Drag(&chart, Qt::LeftButton, onAxis, PlotPoint(0.5, 0.5));
  EXPECT_TRUE(chart.IsZoomed());
}

// A drag's offset in pixels from its start, positive to the right and down.
struct ReturnCase {
  int dx, dy;
};

class ReturnDirectionTest : public ScopeChartTest,
                            public testing::WithParamInterface<ReturnCase> {};

// Each case zooms first, so that there is something to return from.
TEST_P(ReturnDirectionTest, DragInAnyOtherDirectionReturnsAtOnce) {
  Drag(&chart, Qt::LeftButton, PlotPoint(0.2, 0.2), PlotPoint(0.6, 0.6));
  FinishAnimation();
  ASSERT_TRUE(chart.IsZoomed());
  const QPoint from = PlotPoint(0.5, 0.5);
  Drag(&chart, Qt::LeftButton, from, from + QPoint(GetParam().dx, GetParam().dy));
  // Checked with no wait in between: the return is not animated, unlike the zoom.
  EXPECT_FALSE(chart.IsAnimating());
  ExpectUnzoomed(511);
}

// Up and left, right and up, left and down, each over 16 pixels both ways; -17 is the smallest
// that counts.
INSTANTIATE_TEST_SUITE_P(Directions, ReturnDirectionTest,
                         testing::Values(ReturnCase{-17, -17}, ReturnCase{40, -30},
                                         ReturnCase{-30, 40}));

class SmallDragTest : public ScopeChartTest, public testing::WithParamInterface<ReturnCase> {};

TEST_P(SmallDragTest, SixteenPixelsOrLessDoesNothing) {
  const QPoint from = PlotPoint(0.3, 0.3);
  Drag(&chart, Qt::LeftButton, from, from + QPoint(GetParam().dx, GetParam().dy));
  EXPECT_FALSE(chart.IsZoomed());
  ExpectUnzoomed(511);
}

// Both distances must pass 16 pixels: 100 one way does not make up for 16 the other way.
INSTANTIATE_TEST_SUITE_P(Sizes, SmallDragTest,
                         testing::Values(ReturnCase{16, 16}, ReturnCase{16, 100},
                                         ReturnCase{100, 16}, ReturnCase{-16, -100},
                                         ReturnCase{-100, 16}, ReturnCase{0, 0}));

TEST_F(ScopeChartTest, SeventeenPixelsIsEnough) {
  const QPoint from = PlotPoint(0.3, 0.3);
  Drag(&chart, Qt::LeftButton, from, from + QPoint(17, 17));
  // The chart counts as zoomed as soon as the button is released, so the animation need not finish
  // first.
  EXPECT_TRUE(chart.IsZoomed());
}

TEST_F(ScopeChartTest, RightDragPansSoTheCurvesFollowThePointer) {
  const QPoint from = PlotPoint(0.5, 0.5), to = from + QPoint(-50, 40);
  // Taken before the drag, as the pan shifts the mapping. Moving the curves 50 pixels left and 40
  // down raises both ranges without changing their sizes.
  const double xAtFrom = chart.xAxis->pixelToCoord(from.x());
  const double yAtFrom = chart.yAxis->pixelToCoord(from.y());
  const double xSize = X().size(), ySize = Y().size();
  Drag(&chart, Qt::RightButton, from, to);
  chart.replot();
  EXPECT_TRUE(chart.IsZoomed());
  // The data point that was under the pointer is under it again.
  EXPECT_NEAR(chart.xAxis->pixelToCoord(to.x()), xAtFrom, 1e-6);
  EXPECT_NEAR(chart.yAxis->pixelToCoord(to.y()), yAtFrom, 1e-6);
  EXPECT_NEAR(X().size(), xSize, 1e-9);
  EXPECT_NEAR(Y().size(), ySize, 1e-9);
}

TEST_F(ScopeChartTest, PanEndsWhenThePointerLeavesThePlotArea) {
  const QPoint from = PlotPoint(0.5, 0.5);
  SendMouse(&chart, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
  SendMouse(&chart, QEvent::MouseMove, from + QPoint(10, 0), Qt::NoButton, Qt::RightButton);
  const QCPRange afterFirstMove = X();
  SendMouse(&chart, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::RightButton);  // outside
  // Back inside with the button still down, yet the view stays: leaving the plot area ended the
  // pan, and only a new press could start another.
  SendMouse(&chart, QEvent::MouseMove, from + QPoint(60, 0), Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(X(), afterFirstMove);
  SendMouse(&chart, QEvent::MouseButtonRelease, from, Qt::RightButton, Qt::NoButton);
}

TEST_F(ScopeChartTest, NewRecordKeepsTheZoomedViewUntilReturned) {
  Drag(&chart, Qt::LeftButton, PlotPoint(0.1, 0.1), PlotPoint(0.4, 0.4));
  FinishAnimation();
  const QCPRange x = X(), y = Y();
  // The longer record replaces the data but not the ranges while zoomed. The return below then
  // goes to the new record's full width, 1023, and not to the 511 in force when the zoom was made.
  Plot(1023);
  EXPECT_EQ(X(), x);
  EXPECT_EQ(Y(), y);
  Drag(&chart, Qt::LeftButton, PlotPoint(0.6, 0.6), PlotPoint(0.2, 0.2));
  chart.replot();
  ExpectUnzoomed(1023);
}

TEST_F(ScopeChartTest, PictureShowsTealPanelAndTraces) {
  const QImage picture = chart.grab().toImage();
  const QRect plot = chart.axisRect()->rect();
  int red = 0, blue = 0, teal = 0;
  for (int y = plot.top(); y <= plot.bottom(); ++y) {
    for (int x = plot.left(); x <= plot.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      // Each comparison adds 0 or 1, and only the exact colour counts. Pixels blended at a line's
      // edge would be left out, so the bounds below are kept loose.
      red += c == QColor(Qt::red);
      blue += c == QColor(Qt::blue);
      teal += c == QColor(0, 128, 128);
    }
  }
  EXPECT_GT(red, 200);
  EXPECT_GT(blue, 200);
  EXPECT_GT(teal, plot.width() * plot.height() / 2);
  // The lowered bevel: shadow at the top left, light at the bottom right.
  EXPECT_EQ(picture.pixelColor(2, 2), QColor(128, 128, 128));
  // The last column is width - 1, so this pixel is two in from the corner, the mirror of (2, 2).
  EXPECT_EQ(picture.pixelColor(chart.width() - 3, chart.height() - 3), QColor(Qt::white));
}

}  // namespace
