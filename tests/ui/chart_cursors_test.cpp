// The chart's cursors as the operator meets them: where they first appear, how far the mouse
// can take them, what a new record length does to them, their names and the pointer over them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>
#include <cmath>

#include "acquisition/readout.h"
#include "tests/ui/mouse.h"
#include "ui/chart/scope_chart.h"

namespace {

using testing_support::Drag;
using testing_support::SendMouse;
using ui::ChartCursors;
using ui::ScopeChart;
using Cursor = ScopeChart::Cursor;

// Draws a known record on a real chart and moves its cursors by mouse. A test calls Plot, shows
// the cursors and replots so that the pixel positions are current, then drags or hovers at points
// taken from PlotArea and CursorPixel.
class ChartCursorsTest : public testing::Test {
 protected:
  ChartCursorsTest() {
    chart.resize(529, 401);
    chart.show();
    // The whole buffer is filled once, so Plot can draw a record of any length from its start.
    // Channel 1 is a sine of about 251 samples a period (2 * pi * 40).
    for (std::size_t i = 0; i < acquisition::kBufferLength; ++i) {
      buffers->Inp1[i] = static_cast<int>(std::lround(800 * std::sin(i / 40.0)));
      buffers->Inp2[i] = -300;
    }
  }
  // lastIndex is the index of the last sample, not a count: 511 draws 512 samples.
  void Plot(std::uint16_t lastIndex) {
    acquisition::PlotSamples(chart, *buffers, lastIndex);
    chart.replot();
  }
  QRect PlotArea() const { return chart.axisRect()->rect(); }
  // A drag of a cursor's line, from a point on it to `to`.
  void DragCursor(Cursor cursor, QPoint to) {
    const bool time = ChartCursors::IsTime(cursor);
    // A time cursor's line is vertical, so CursorPixel gives an x and the y is free; for a value
    // cursor it is the other way round.
    const QPoint on = time ? QPoint(chart.CursorPixel(cursor), PlotArea().center().y() + 9)
                           : QPoint(PlotArea().center().x() + 11, chart.CursorPixel(cursor));
    Drag(&chart, Qt::LeftButton, on, to);
    chart.replot();
  }

  std::unique_ptr<acquisition::SampleBuffers> buffers =
      std::make_unique<acquisition::SampleBuffers>();
  ScopeChart chart;
};

TEST_F(ChartCursorsTest, DraggedPastThePlotsEdgesTheyStopAtTheRecordAndTheValueAxis) {
  Plot(511);
  chart.SetCursorsShown(true);
  chart.replot();
  const QRect plot = PlotArea();
  DragCursor(Cursor::Time2, QPoint(plot.right() + 60, plot.center().y()));
  EXPECT_EQ(chart.CursorPosition(Cursor::Time2), 511);
  DragCursor(Cursor::Time1, QPoint(plot.left() - 40, plot.center().y()));
  EXPECT_EQ(chart.CursorPosition(Cursor::Time1), 0);
  DragCursor(Cursor::Value1, QPoint(plot.center().x(), plot.top() - 50));
  // Pixels count downwards, so the top edge is the largest value. The stop is exact, hence no
  // tolerance.
  EXPECT_EQ(chart.CursorPosition(Cursor::Value1), ScopeChart::kValueMax);
  DragCursor(Cursor::Value2, QPoint(plot.center().x(), plot.bottom() + 50));
  EXPECT_EQ(chart.CursorPosition(Cursor::Value2), ScopeChart::kValueMin);
  EXPECT_FALSE(chart.IsZoomed());
}

TEST_F(ChartCursorsTest, TimeCursorsStandOnWholeSamples) {
  Plot(1023);
  chart.SetCursorsShown(true);
  chart.replot();
  DragCursor(Cursor::Time1, QPoint(PlotArea().left() + 101, PlotArea().center().y()));
  const double t1 = chart.CursorPosition(Cursor::Time1);
  EXPECT_EQ(t1, std::round(t1));
  // One pixel spans nearly two samples or more here, 1024 samples on a chart 529 pixels wide.
  // Rounding to a whole sample moves the cursor by at most a half, while landing one pixel off
  // would exceed the 1.0 allowed.
  EXPECT_NEAR(t1, chart.xAxis->pixelToCoord(PlotArea().left() + 101), 1.0);
}

TEST_F(ChartCursorsTest, AShorterRecordKeepsTheTimeCursorsInsideIt) {
  Plot(32767);
  chart.SetCursorsShown(true);
  chart.SetCursorPosition(Cursor::Time1, 16030);
  chart.SetCursorPosition(Cursor::Time2, 24999);
  chart.replot();
  Plot(1023);
  const double t1 = chart.CursorPosition(Cursor::Time1), t2 = chart.CursorPosition(Cursor::Time2);
  EXPECT_GE(t1, 0);
  EXPECT_LE(t2, 1023);
  EXPECT_LT(t1, t2);  // still two cursors, in their order
  // The position shrinks with the record: 16030 * 1023 / 32767 is about 500.5, and 24999 would
  // come to about 780. Merely clamping would put both at 1023 and lose their order.
  EXPECT_NEAR(t1, 16030.0 * 1023 / 32767, 1.0);
  // Inside the record's span on the screen, so the operator can reach them.
  EXPECT_TRUE(
      PlotArea().contains(QPoint(chart.CursorPixel(Cursor::Time2), PlotArea().center().y())));

  // A longer record leaves them where they are.
  Plot(32767);
  // Scaling back up would take Time1 from about 500 to about 16000.
  EXPECT_EQ(chart.CursorPosition(Cursor::Time1), t1);
  EXPECT_EQ(chart.CursorPosition(Cursor::Time2), t2);
}

TEST_F(ChartCursorsTest, TurnedOnBeforeTheFirstRecordTheyAppearInsideIt) {
  chart.SetCursorsShown(true);
  chart.replot();
  Plot(511);
  // A quarter and three quarters of the record, 127.75 and 383.25, with room for rounding to a
  // whole sample.
  EXPECT_NEAR(chart.CursorPosition(Cursor::Time1), 511 / 4.0, 1.0);
  EXPECT_NEAR(chart.CursorPosition(Cursor::Time2), 511 * 3 / 4.0, 1.0);
  const QRect plot = PlotArea();
  // The right sample numbers are not enough: an axis still scaled for another length could push
  // the lines to an edge.
  for (const Cursor cursor : {Cursor::Time1, Cursor::Time2}) {
    EXPECT_GT(chart.CursorPixel(cursor), plot.left() + plot.width() / 8);
    EXPECT_LT(chart.CursorPixel(cursor), plot.right() - plot.width() / 8);
  }
}

TEST_F(ChartCursorsTest, EachCursorIsNamedBesideItsLineOnTheChart) {
  Plot(511);
  chart.SetCursorsShown(true);
  chart.replot();
  const QImage image = chart.grab().toImage();
  int named = 0;
  for (int i = 0; i < chart.itemCount(); ++i) {
    const auto* name = qobject_cast<QCPItemText*>(chart.item(i));
    if (!name) continue;
    // The name's index in kNames is taken as the Cursor value, so both must keep the same order.
    // An unknown text gives the index past the last name and stops at the assert below.
    const auto cursor =
        static_cast<Cursor>(std::find(ChartCursors::kNames.begin(), ChartCursors::kNames.end(),
                                      name->text().toStdString()) -
                            ChartCursors::kNames.begin());
    ASSERT_LT(static_cast<int>(cursor), 4) << name->text().toStdString();
    ASSERT_TRUE(name->visible());
    // The name's box lies next to its line, and its text is drawn there in the line's colour.
    const QRect box =
        QRectF(name->topLeft->pixelPosition(), name->bottomRight->pixelPosition()).toAlignedRect();
    const int line = chart.CursorPixel(cursor);
    if (ChartCursors::IsTime(cursor)) {
      EXPECT_LE(std::abs(box.left() - line), 4) << name->text().toStdString();
    } else {
      EXPECT_LE(std::abs(box.bottom() - line), 4) << name->text().toStdString();
    }
    int coloured = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        // Anti-aliased text: pixels near the colour.
        const QColor c = image.pixelColor(x, y), want = name->color();
        // A pixel adds 1 when its three channel differences sum to less than 60. Against pure red,
        // (240, 20, 20) differs by 55 and counts; (255, 128, 128) differs by 256 and does not.
        coloured += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                        std::abs(c.blue() - want.blue()) <
                    60;
      }
    }
    EXPECT_GE(coloured, 8) << name->text().toStdString();
    ++named;
  }
  // Without this count the loop would pass on a chart that has no names at all.
  EXPECT_EQ(named, 4);
  chart.SetCursorsShown(false);
  for (int i = 0; i < chart.itemCount(); ++i) EXPECT_FALSE(chart.item(i)->visible());
}

TEST_F(ChartCursorsTest, ThePointerShowsWhichWayACursorMoves) {
  Plot(511);
  chart.SetCursorsShown(true);
  chart.replot();
  const QRect plot = PlotArea();
  const auto hover = [&](QPoint at) {
    SendMouse(&chart, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    return chart.cursor().shape();
  };
  EXPECT_EQ(hover({chart.CursorPixel(Cursor::Time1), plot.center().y() + 9}), Qt::SizeHorCursor);
  EXPECT_EQ(hover({plot.center().x() + 11, chart.CursorPixel(Cursor::Value2)}), Qt::SizeVerCursor);
  EXPECT_EQ(hover({chart.CursorPixel(Cursor::Time1) + 40, chart.CursorPixel(Cursor::Value2) + 40}),
            Qt::ArrowCursor);
}

TEST_F(ChartCursorsTest, APressWithinTheDragDistanceTakesTheCursor) {
  Plot(511);
  chart.SetCursorsShown(true);
  chart.replot();
  const int distance = QGuiApplication::styleHints()->startDragDistance();
  // The press below is 6 pixels off the line, so the reach has to be at least that on any
  // platform.
  EXPECT_GE(ChartCursors::GrabDistance(), std::max(6, distance));
  const QRect plot = PlotArea();
  const int line = chart.CursorPixel(Cursor::Time1);
  const QPoint press(line + 6, plot.center().y() + 9);
  Drag(&chart, Qt::LeftButton, press, press + QPoint(30, 0));
  chart.replot();
  // The cursor moves by the mouse's travel and keeps the offset of the press: it ends at line +
  // 30, where jumping to the pointer would give line + 36.
  EXPECT_NEAR(chart.CursorPixel(Cursor::Time1), line + 30, 2);
  EXPECT_FALSE(chart.IsZoomed());
}

}  // namespace
