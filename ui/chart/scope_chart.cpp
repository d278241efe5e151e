/*
 * Builds the oscilloscope chart and turns samples and mouse input into axis ranges. Samples enter
 * through AddPoint, which only queues a replot; the beforeReplot hook then fits the bottom axis
 * and lets the cursors follow the record. While zoomed_ is false each replot refits the x axis;
 * ZoomTo and PanBy set it so that their ranges survive the next samples. A mouse press records
 * what it may become (a cursor drag, a rubber band or a right click), moves develop it and the
 * release settles it.
 */
#include "ui/chart/scope_chart.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleHints>

#include "ui/chart/bgr_colour.h"
#include "ui/chart/envelope_graph.h"

namespace ui {
namespace {

constexpr char kTitle[] =
    "Lewy przycisk myszki skaluje,(rysowanie w gore przywraca) a prawy panuje";
constexpr char kFoot[] = "Czerwony - KAN1,            Niebieski - KAN2 ";

const QColor kTeal(0, 128, 128);

QFont ArialPixels(int pixels, bool italic) {
  QFont font("Arial");
  font.setPixelSize(pixels);
  font.setItalic(italic);
  return font;
}

}  // namespace

ScopeChart::ScopeChart(QWidget* parent) : QCustomPlot(parent) {
  setInteractions({});
  setSelectionRectMode(QCP::srmNone);
  setFocusPolicy(Qt::StrongFocus);
  setBackground(kTeal);
  axisRect()->setBackground(Qt::NoBrush);  // the back wall is not filled
  plotLayout()->setMargins(QMargins(kFrameWidth, kFrameWidth, kFrameWidth, kFrameWidth));

  title_ = new QCPTextElement(this, kTitle, ArialPixels(13, false));
  title_->setTextColor(Qt::blue);
  // Inserting row 0 pushes the axis rect down to row 1, so the foot goes into row 2.
  plotLayout()->insertRow(0);
  plotLayout()->addElement(0, 0, title_);
  foot_ = new QCPTextElement(this, kFoot, ArialPixels(13, true));
  foot_->setTextColor(Qt::yellow);
  plotLayout()->addElement(2, 0, foot_);

  legend->setVisible(false);
  xAxis2->setVisible(false);
  yAxis2->setVisible(false);
  yAxis->setRange(kValueMin, kValueMax);
  xAxis->setRange(0, 1);

  const std::array<std::uint32_t, kSeriesCount> colors{acquisition::clRed, 0x008000, 0x00FFFF,
                                                       acquisition::clBlue};
  for (int i = 0; i < kSeriesCount; ++i) {
    QCPGraph* graph = new EnvelopeGraph(xAxis, yAxis);  // the chart owns it
    pointColor_[i] = colors[i];
    graph->setPen(QPen(FromBgr(colors[i]), 0));
    graph->setLineStyle(QCPGraph::lsLine);
    graph->setScatterStyle(QCPScatterStyle::ssNone);
    graph->setAntialiased(false);
    series_[i] = graph;
  }

  // Runs at the start of each replot, so the ranges set here already hold for the frame being
  // drawn and need no second replot.
  connect(this, &QCustomPlot::beforeReplot, this, [this] {
    FitBottomAxis();
    const std::size_t samples = RecordSamples();
    if (samples > 0 && cursors_.FollowRecord(samples)) emit CursorsMoved();
  });
  setMouseTracking(true);  // the pointer's shape over a cursor
  animation_.setInterval(kFrameIntervalMs);
  connect(&animation_, &QTimer::timeout, this, &ScopeChart::AnimationFrame);
}

void ScopeChart::ClearSeries(int series) {
  Series(series)->data()->clear();
  replot(rpQueuedReplot);
}

void ScopeChart::AddPoint(int series, double value, std::uint32_t color) {
  QCPGraph* graph = Series(series);
  // A series is drawn in its points' colour; should its points differ, in the latest one's.
  // The program gives every point of a channel the same colour.
  if (color != pointColor_[series]) {
    pointColor_[series] = color;
    graph->setPen(QPen(FromBgr(color), 0));
  }
  // The sample's x is the count before it is added: 0 for the first after ClearSeries, 999 for the
  // thousandth. Queued replots merge, so a burst of points costs one drawing.
  graph->addData(graph->dataCount(), value);
  replot(rpQueuedReplot);
}

// Keys rise within a series, so its last point holds its largest x. A record of 1000 samples gives
// 0 to 999; an empty chart or a single sample at 0 gives 0 to 1, since an axis needs a range wider
// than zero.
void ScopeChart::FitBottomAxis() {
  if (zoomed_) return;
  double largest = 0;
  for (QCPGraph* graph : series_) {
    if (!graph->data()->isEmpty())
      largest = std::max(largest, (graph->data()->constEnd() - 1)->key);
  }
  xAxis->setRange(0, largest > 0 ? largest : 1);
}

std::size_t ScopeChart::RecordSamples() const {
  int samples = 0;
  for (QCPGraph* graph : series_) samples = std::max(samples, graph->dataCount());
  return static_cast<std::size_t>(samples);
}

void ScopeChart::Unzoom() {
  // A running zoom would pull the ranges back towards its target on the next tick. The flag must
  // be cleared before FitBottomAxis, which does nothing while it is set.
  animation_.stop();
  zoomed_ = false;
  yAxis->setRange(kValueMin, kValueMax);
  FitBottomAxis();
  replot(rpQueuedReplot);
}

ScopeChart::Limits ScopeChart::CurrentLimits() const {
  return {xAxis->range().lower, xAxis->range().upper, yAxis->range().lower, yAxis->range().upper};
}

void ScopeChart::ApplyLimits(const Limits& limits) {
  xAxis->setRange(limits.xLower, limits.xUpper);
  yAxis->setRange(limits.yLower, limits.yUpper);
  replot(rpQueuedReplot);
}

void ScopeChart::ZoomTo(const QRect& band) {
  zoomed_ = true;
  // Converted with the axes as they stand, before the first frame moves them. Pixel y grows
  // downwards, so the band's bottom gives the lower value.
  zoomTarget_ = {xAxis->pixelToCoord(band.left()), xAxis->pixelToCoord(band.right()),
                 yAxis->pixelToCoord(band.bottom()), yAxis->pixelToCoord(band.top())};
  frame_ = 0;
  AnimationFrame();
  animation_.start();
}

void ScopeChart::AnimationFrame() {
  ++frame_;
  if (frame_ <= kZoomFrames) {
    Limits now = CurrentLimits();
    // Each frame starts from the ranges the last one left. A lower limit going from 0 to 90 passes
    // 30, then 50, then about 63; after seven frames some 6% of the way is left, which the eighth
    // closes.
    now.xLower += (zoomTarget_.xLower - now.xLower) / 3;
    now.xUpper += (zoomTarget_.xUpper - now.xUpper) / 3;
    now.yLower += (zoomTarget_.yLower - now.yLower) / 3;
    now.yUpper += (zoomTarget_.yUpper - now.yUpper) / 3;
    ApplyLimits(now);
  } else {
    animation_.stop();
    ApplyLimits(zoomTarget_);
  }
  emit ZoomFrameApplied(frame_);
}

std::optional<QRect> ScopeChart::RubberBand() const {
  if (!bandStart_) return std::nullopt;
  return QRect(*bandStart_, bandEnd_).normalized();
}

void ScopeChart::SetCursorsShown(bool shown) {
  cursors_.SetShown(shown);
  draggedCursor_.reset();
  if (!shown) unsetCursor();
  replot(rpQueuedReplot);
  emit CursorsMoved();
}

void ScopeChart::SetCursorPosition(Cursor cursor, double position) {
  cursors_.Place(cursor, position);
  replot(rpQueuedReplot);
  emit CursorsMoved();
}

void ScopeChart::DragCursorTo(Cursor cursor, const QPoint& at) {
  // With the line at 100 and the press at 103 the offset is 3, so a pointer at 150 puts the line
  // at 147.
  cursors_.DragTo(cursor, at - grabOffset_);
  replot(rpQueuedReplot);
  emit CursorsMoved();
}

void ScopeChart::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    if (const auto cursor = cursors_.At(at)) {
      draggedCursor_ = cursor;
      // The line keeps its distance from the pointer, so a press beside it does not jump it.
      const int line = cursors_.Pixel(*cursor);
      grabOffset_ =
          ChartCursors::IsTime(*cursor) ? QPoint(at.x() - line, 0) : QPoint(0, at.y() - line);
      event->accept();
      return;
    }
  }
  if (event->button() == Qt::LeftButton && axisRect()->outerRect().contains(at)) {
    bandStart_ = at;
    bandEnd_ = at;
  } else if (event->button() == Qt::RightButton) {
    rightPress_ = at;
    panFromPress_ = axisRect()->rect().contains(at);
  }
  event->accept();
}

void ScopeChart::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (draggedCursor_) {
    DragCursorTo(*draggedCursor_, at);
    event->accept();
    return;
  }
  if (event->buttons() == Qt::NoButton) {
    if (const auto cursor = cursors_.At(at)) {
      setCursor(ChartCursors::IsTime(*cursor) ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    } else {
      unsetCursor();
    }
  }
  // A right press becomes a drag (a pan, inside the plot area) only once it has moved the
  // platform's drag distance: a wobble of the hand or a touchpad stays a click.
  if (rightPress_ &&
      (at - *rightPress_).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance()) {
    // The pan starts at the press point, so its first step includes the distance already moved.
    // Clearing the press also keeps the release from asking for the menu, even when the drag began
    // outside the plot area.
    if (panFromPress_) panLast_ = *rightPress_;
    rightPress_.reset();
  }
  if (bandStart_) {
    bandEnd_ = at;
    update();
  }
  if (panLast_) {
    if (!axisRect()->rect().contains(at)) {
      EndPan();
    } else {
      PanBy(*panLast_, at);
      panLast_ = at;
    }
  }
  event->accept();
}

void ScopeChart::contextMenuEvent(QContextMenuEvent* event) {
  // A right click is already reported by mouseReleaseEvent; answering the mouse's own context
  // event too would ask for the menu twice.
  if (event->reason() != QContextMenuEvent::Keyboard) {
    event->ignore();
    return;
  }
  emit PictureMenuRequested(mapToGlobal(rect().center()));
}

void ScopeChart::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    emit PictureMenuRequested(mapToGlobal(rect().center()));
    event->accept();
    return;
  }
  QCustomPlot::keyPressEvent(event);
}

void ScopeChart::mouseReleaseEvent(QMouseEvent* event) {
  if (draggedCursor_ && event->button() == Qt::LeftButton) {
    DragCursorTo(*draggedCursor_, event->position().toPoint());
    draggedCursor_.reset();
    event->accept();
    return;
  }
  // Releasing either button ends a pan. rightPress_ is still set only if the press never became a
  // drag, so a right release that finds it is a click.
  EndPan();
  if (event->button() == Qt::RightButton && rightPress_) {
    rightPress_.reset();
    emit PictureMenuRequested(event->globalPosition().toPoint());
  }
  if (bandStart_ && event->button() == Qt::LeftButton) {
    const QPoint start = *bandStart_;
    const QPoint end = event->position().toPoint();
    bandStart_.reset();
    update();
    const int dx = end.x() - start.x();
    const int dy = end.y() - start.y();
    // Both distances must pass the threshold. From (100, 100), a release at (150, 140) zooms, one
    // at (150, 60) unzooms, and one at (150, 110) does nothing because 10 down is too little.
    if (std::abs(dx) > kDragThreshold && std::abs(dy) > kDragThreshold) {
      if (dx > 0 && dy > 0) {
        ZoomTo(QRect(start, end));
      } else {
        Unzoom();
      }
    }
  }
  event->accept();
}

// Shifts both ranges so that the point under the pointer moves with it. On an axis of 0 to 1000
// over 500 pixels, a move 10 pixels right shifts by -20, giving -20 to 980. A running zoom is
// stopped first, as its next frame would work against the shift.
void ScopeChart::PanBy(const QPoint& from, const QPoint& to) {
  animation_.stop();
  zoomed_ = true;
  xAxis->moveRange(xAxis->pixelToCoord(from.x()) - xAxis->pixelToCoord(to.x()));
  yAxis->moveRange(yAxis->pixelToCoord(from.y()) - yAxis->pixelToCoord(to.y()));
  replot(rpQueuedReplot);
}

// QCustomPlot's own double-click and wheel handling stay out: the chart zooms only as above.
void ScopeChart::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
}
void ScopeChart::wheelEvent(QWheelEvent* event) {
  event->ignore();
}

void ScopeChart::leaveEvent(QEvent* event) {
  EndPan();
  QCustomPlot::leaveEvent(event);
}

// The frame and the rubber band go on top of the plot the base class has drawn, and on the widget
// only: a picture from ChartImage does not have them.
void ScopeChart::paintEvent(QPaintEvent* event) {
  QCustomPlot::paintEvent(event);
  QPainter painter(this);
  const QRect all = rect().adjusted(0, 0, -1, -1);
  painter.setPen(Qt::black);  // single-line border
  painter.drawRect(all);
  // Lowered bevel: shadow on the top and left, light on the bottom and right.
  for (int i = 1; i <= 4; ++i) {
    const QRect ring = all.adjusted(i, i, -i, -i);
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(ring.topLeft(), ring.topRight());
    painter.drawLine(ring.topLeft(), ring.bottomLeft());
    painter.setPen(Qt::white);
    painter.drawLine(ring.bottomLeft(), ring.bottomRight());
    painter.drawLine(ring.topRight(), ring.bottomRight());
  }
  if (const auto band = RubberBand()) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(*band);
  }
}

}  // namespace ui
