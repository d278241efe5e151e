// Chart1: the oscilloscope's chart, a QCustomPlot with the program's look, mouse zoom and pan.
#pragma once

#include <qcustomplot.h>

#include <QTimer>
#include <array>
#include <optional>

#include "acquisition/sample_chart.h"
#include "ui/chart/chart_cursors.h"

namespace ui {

// Four line series (red, green, yellow, blue), a value axis fixed at -2100..2100 and a bottom
// axis that spans 0 to the largest X exactly, until the operator zooms or pans.
//
// Mouse, as the title tells the operator:
// - a left drag starting in the axis rect draws a 1-pixel rubber band; on release, more than
//   16 px across and down zooms to the rectangle (7 animated frames, each a third of the
//   remaining way, then the exact range); more than 16 px in any other direction returns to the
//   unzoomed scales; less does nothing;
// - a right drag inside the plot area pans, once it has moved the platform's drag distance,
//   until a button is released or the pointer leaves it;
// - a right click anywhere on the chart, moving less than that, asks for the picture menu.
// With the cursors shown, a left press within ChartCursors::GrabDistance() pixels of a cursor
// drags it instead, and the pointer over a cursor shows which way it moves.
class ScopeChart : public QCustomPlot, public acquisition::SampleChart {
  Q_OBJECT

 public:
  static constexpr int kSeriesCount = 4;
  static constexpr double kValueMin = -2100;
  static constexpr double kValueMax = 2100;
  static constexpr int kDragThreshold = 16;
  static constexpr int kZoomFrames = 7;
  static constexpr int kFrameIntervalMs = 25;
  static constexpr int kFrameWidth = 6;  // single border 1, lowered bevel 4, border width 1

  explicit ScopeChart(QWidget* parent = nullptr);

  void ClearSeries(int series) override;
  void AddPoint(int series, double value, std::uint32_t color) override;

  QCPGraph* Series(int index) const { return series_.at(static_cast<std::size_t>(index)); }
  QCPTextElement* Title() const { return title_; }
  QCPTextElement* Foot() const { return foot_; }
  bool IsZoomed() const { return zoomed_; }
  bool IsAnimating() const { return animation_.isActive(); }
  // The rubber band in widget coordinates while a left drag is under way.
  std::optional<QRect> RubberBand() const;

  // Back to the scales before the first zoom or pan.
  void Unzoom();

  // Two time cursors (positions on the x axis, in samples) and two value cursors (on the value
  // axis, in counts), drawn above the traces with their names; see ChartCursors.
  using Cursor = ChartCursors::Cursor;
  void SetCursorsShown(bool shown);
  bool CursorsShown() const { return cursors_.Shown(); }
  double CursorPosition(Cursor cursor) const { return cursors_.Position(cursor); }
  void SetCursorPosition(Cursor cursor, double position);
  // The pixel on the widget where a cursor's line runs (x for time, y for value cursors).
  int CursorPixel(Cursor cursor) const { return cursors_.Pixel(cursor); }

 signals:
  // After each frame of a zoom animation has been applied (1..7, then 8 for the exact range).
  void ZoomFrameApplied(int frame);
  // The chart's menu asked for, at this point on the screen: a right-button click that did
  // not move, or the Menu key or Shift+F10 on the focused chart.
  void PictureMenuRequested(const QPoint& globalPosition);
  // A cursor was dragged or placed.
  void CursorsMoved();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // The menu from the keyboard, on the chart's focus: the Menu key and Shift+F10 open it at the
  // chart's centre (the right button opens it where it is released).
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Limits {
    double xLower, xUpper, yLower, yUpper;
  };

  void FitBottomAxis();
  // The number of samples on the chart: the longest series'.
  std::size_t RecordSamples() const;
  void ZoomTo(const QRect& band);
  void AnimationFrame();
  void ApplyLimits(const Limits& limits);
  Limits CurrentLimits() const;
  void PanBy(const QPoint& from, const QPoint& to);
  void EndPan() { panLast_.reset(); }
  void DragCursorTo(Cursor cursor, const QPoint& at);

  std::array<QCPGraph*, kSeriesCount> series_{};
  std::array<std::uint32_t, kSeriesCount> pointColor_{};
  QCPTextElement* title_ = nullptr;
  QCPTextElement* foot_ = nullptr;
  bool zoomed_ = false;
  std::optional<QPoint> bandStart_;
  QPoint bandEnd_;
  std::optional<QPoint> panLast_;
  std::optional<QPoint> rightPress_;  // where a right click began, until it became a drag
  bool panFromPress_ = false;         // that press was inside the plot area
  ChartCursors cursors_{*this};
  std::optional<Cursor> draggedCursor_;
  QPoint grabOffset_;  // from the dragged cursor's line to the pointer
  QTimer animation_;
  Limits zoomTarget_{};
  int frame_ = 0;
};

}  // namespace ui
