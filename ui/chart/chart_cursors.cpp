/*
 * Draws four measuring lines with names over a plot, finds the one near the pointer and moves it.
 * positions_ holds them in axis coordinates; Place rounds or clamps a new value, stores it and has
 * Draw move the line and its name. Hiding the cursors keeps their positions. FollowRecord has to
 * be told each new record length, since samples_ sets the limits for time cursors.
 */
#include "ui/chart/chart_cursors.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr int kSmallestGrab = 6;
const QString kLayer = QStringLiteral("cursors");

QColor ColourOf(ChartCursors::Cursor cursor) {
  return ChartCursors::IsTime(cursor) ? QColor(Qt::white) : QColor(255, 160, 0);
}

}  // namespace

ChartCursors::ChartCursors(QCustomPlot& plot) : plot_(plot) {
  plot_.addLayer(kLayer, plot_.layer(QStringLiteral("main")), QCustomPlot::limAbove);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  font.setBold(true);
  // The index is the Cursor value, so lines_, names_, positions_ and kNames must all keep the
  // enum's order.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto cursor = static_cast<Cursor>(i);
    auto* line = new QCPItemStraightLine(&plot_);
    line->setLayer(kLayer);
    line->setPen(QPen(ColourOf(cursor), 1, Qt::DashLine));
    line->setSelectable(false);
    line->setVisible(false);
    lines_[i] = line;

    // The name stands at the top of a time cursor, right of its line, and at the right end of a
    // value cursor, above its line.
    auto* name = new QCPItemText(&plot_);
    name->setLayer(kLayer);
    name->setText(QString::fromLatin1(kNames[i]));
    name->setFont(font);
    name->setColor(ColourOf(cursor));
    name->setSelectable(false);
    name->setVisible(false);
    name->position->setAxes(plot_.xAxis, plot_.yAxis);
    name->position->setAxisRect(plot_.axisRect());
    if (IsTime(cursor)) {
      name->position->setTypeX(QCPItemPosition::ptPlotCoords);
      // Only x follows the axis; y is a share of the plot area, so zooming or panning the values
      // leaves the name at the top edge.
      name->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
      name->setPositionAlignment(Qt::AlignTop | Qt::AlignLeft);
      // Staggered so that the names stay readable when both cursors stand at one place: t1 gets 2
      // px above it and t2 gets 14.
      name->setPadding(QMargins(3, 2 + 12 * static_cast<int>(i), 0, 0));
    } else {
      name->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
      name->position->setTypeY(QCPItemPosition::ptPlotCoords);
      name->setPositionAlignment(Qt::AlignBottom | Qt::AlignRight);
      name->setPadding(QMargins(0, 0, 3 + 16 * static_cast<int>(i - 2), 1));
    }
    names_[i] = name;
  }
}

int ChartCursors::GrabDistance() {
  return std::max(kSmallestGrab, QGuiApplication::styleHints()->startDragDistance());
}

void ChartCursors::PlaceAtQuarters() {
  const QCPRange y = plot_.yAxis->range();
  // A record of 1001 samples puts the time cursors at 250 and 750, whatever part of it is in view;
  // a value range of -100 to 100 puts v1 at 50 and v2 at -50.
  const QCPRange x =
      samples_ > 0 ? QCPRange(0, static_cast<double>(samples_ - 1)) : plot_.xAxis->range();
  positions_ = {x.lower + x.size() / 4, x.lower + x.size() * 3 / 4, y.lower + y.size() * 3 / 4,
                y.lower + y.size() / 4};
  placed_ = true;
  // Remembered so that FollowRecord places the cursors anew once a record gives the time axis a
  // real length.
  placedWithoutRecord_ = samples_ == 0;
  for (std::size_t i = 0; i < positions_.size(); ++i) Place(static_cast<Cursor>(i), positions_[i]);
}

void ChartCursors::SetShown(bool shown) {
  if (shown && !placed_) PlaceAtQuarters();
  shown_ = shown;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Draw(static_cast<Cursor>(i));
    lines_[i]->setVisible(shown);
    names_[i]->setVisible(shown);
  }
}

void ChartCursors::Place(Cursor cursor, double position) {
  if (IsTime(cursor)) {
    if (samples_ > 0) {
      position = std::clamp(std::round(position), 0.0, static_cast<double>(samples_ - 1));
    }
  } else {
    const QCPRange y = plot_.yAxis->range();
    position = std::clamp(position, y.lower, y.upper);
  }
  positions_[Index(cursor)] = position;
  Draw(cursor);
}

void ChartCursors::Draw(Cursor cursor) {
  const std::size_t i = Index(cursor);
  const double position = positions_[i];
  if (IsTime(cursor)) {
    // Two points with the same x define a vertical line; their y values only need to differ.
    lines_[i]->point1->setCoords(position, 0);
    lines_[i]->point2->setCoords(position, 1);
    names_[i]->position->setCoords(position, 0);
  } else {
    lines_[i]->point1->setCoords(0, position);
    lines_[i]->point2->setCoords(1, position);
    names_[i]->position->setCoords(1, position);
  }
}

int ChartCursors::Pixel(Cursor cursor) const {
  const double position = Position(cursor);
  return static_cast<int>(std::lround(IsTime(cursor) ? plot_.xAxis->coordToPixel(position)
                                                     : plot_.yAxis->coordToPixel(position)));
}

std::optional<ChartCursors::Cursor> ChartCursors::At(const QPoint& at) const {
  if (!shown_ || !plot_.axisRect()->rect().contains(at)) return std::nullopt;
  std::optional<Cursor> nearest;
  // One more than the reach, so the strict comparison below still accepts a line exactly
  // GrabDistance() away; on a tie the earlier cursor wins.
  int best = GrabDistance() + 1;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto cursor = static_cast<Cursor>(i);
    const int distance = std::abs(Pixel(cursor) - (IsTime(cursor) ? at.x() : at.y()));
    if (distance < best) {
      best = distance;
      nearest = cursor;
    }
  }
  return nearest;
}

void ChartCursors::DragTo(Cursor cursor, const QPoint& at) {
  Place(cursor,
        IsTime(cursor) ? plot_.xAxis->pixelToCoord(at.x()) : plot_.yAxis->pixelToCoord(at.y()));
}

bool ChartCursors::FollowRecord(std::size_t samples) {
  if (samples == samples_) return false;
  const std::size_t before = samples_;
  samples_ = samples;
  if (!placed_ || samples == 0) return false;
  if (placedWithoutRecord_) {
    PlaceAtQuarters();
    return true;
  }
  const double last = static_cast<double>(samples - 1);
  const bool outside = Position(Cursor::Time1) > last || Position(Cursor::Time2) > last;
  // Both time cursors scale by one factor even if only one is outside: going from 1001 to 501
  // samples the factor is 0.5, and 250 and 750 become 125 and 375.
  const double share = before > 1 ? last / static_cast<double>(before - 1) : 1.0;
  for (const Cursor cursor : {Cursor::Time1, Cursor::Time2}) {
    Place(cursor, outside ? Position(cursor) * share : Position(cursor));
  }
  return true;
}

}  // namespace ui
