// The chart's four measuring cursors: two time cursors on whole samples of the record and two
// value cursors on the value axis, each a dashed line with its name beside it.
#pragma once

#include <qcustomplot.h>

#include <array>
#include <optional>

namespace ui {

class ChartCursors {
 public:
  enum class Cursor { Time1, Time2, Value1, Value2 };
  static constexpr std::array<const char*, 4> kNames{"t1", "t2", "v1", "v2"};

  // Lines and names on a layer of their own above the traces, hidden at first.
  explicit ChartCursors(QCustomPlot& plot);

  // Shown, the first time, at a quarter and three quarters of the record (of the visible value
  // range for the value cursors), or, before any record, of the visible ranges until the first
  // record comes.
  void SetShown(bool shown);
  bool Shown() const { return shown_; }
  double Position(Cursor cursor) const { return positions_[Index(cursor)]; }
  // Places a cursor, held inside the record (a time cursor on its nearest whole sample) and
  // inside the value axis' visible range.
  void Place(Cursor cursor, double position);
  // The pixel on the widget where a cursor's line runs (x for time, y for value cursors).
  int Pixel(Cursor cursor) const;
  // The shown cursor whose line runs nearest the point, within GrabDistance(), inside the plot.
  std::optional<Cursor> At(const QPoint& at) const;
  // Places the cursor where the pointer is.
  void DragTo(Cursor cursor, const QPoint& at);
  // A record of `samples` samples is on the chart (0: none): cursors placed before any record
  // move to their places in it, and time cursors past its end keep their share of the record.
  // True when a cursor moved.
  bool FollowRecord(std::size_t samples);
  // How far from a line a press still takes it: the platform's drag distance, at least 6 px.
  static int GrabDistance();

  static bool IsTime(Cursor cursor) { return cursor == Cursor::Time1 || cursor == Cursor::Time2; }

 private:
  static std::size_t Index(Cursor cursor) { return static_cast<std::size_t>(cursor); }
  void PlaceAtQuarters();
  void Draw(Cursor cursor);

  QCustomPlot& plot_;
  std::array<QCPItemStraightLine*, 4> lines_{};
  std::array<QCPItemText*, 4> names_{};
  std::array<double, 4> positions_{};
  std::size_t samples_ = 0;  // of the record on the chart
  bool shown_ = false;
  bool placed_ = false;
  bool placedWithoutRecord_ = false;
};

}  // namespace ui
