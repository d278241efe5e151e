#include "ui/spectrum/peak_markers_item.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace ui {

namespace {

constexpr double kMarkerSize = PeakMarkersItem::kMarkerSize;

// Where a label of `size` goes by the marker at `tip`: above it (centred, or moved in to stand
// inside the plot near its side), else to its right or left; the first place inside `area` that
// covers nothing `taken`, or nothing.
std::optional<QRectF> FreeLabelPlace(QPointF tip, QSizeF size, const QRectF& area,
                                     const std::vector<QRectF>& taken) {
  const double above = tip.y() - kMarkerSize - 2 - size.height();
  const double middle = tip.y() - kMarkerSize / 2.0 - size.height() / 2;
  const auto aboveFrom = [&](double left) {
    left = std::clamp(left, area.left() + 1,
                      std::max(area.left() + 1, area.right() - size.width() - 1));
    return QRectF(QPointF(left, above), size);
  };
  const std::array<QRectF, 5> places{
      aboveFrom(tip.x() - size.width() / 2), aboveFrom(tip.x() - kMarkerSize),
      aboveFrom(tip.x() + kMarkerSize - size.width()),
      QRectF(QPointF(tip.x() + kMarkerSize, middle), size),
      QRectF(QPointF(tip.x() - kMarkerSize - size.width(), middle), size)};
  for (const QRectF& place : places) {
    if (area.contains(place) && std::none_of(taken.begin(), taken.end(), [&](const QRectF& other) {
          return other.intersects(place);
        })) {
      return place;
    }
  }
  return std::nullopt;
}

}  // namespace

PeakMarkersItem::PeakMarkersItem(QCustomPlot* plot) : QCPAbstractItem(plot) {
  setSelectable(false);
}

void PeakMarkersItem::SetMarkers(std::vector<Marker> markers) {
  std::stable_sort(markers.begin(), markers.end(),
                   [](const Marker& a, const Marker& b) { return a.rank < b.rank; });
  markers_ = std::move(markers);
}

double PeakMarkersItem::selectTest(const QPointF&, bool, QVariant*) const {
  return -1;  // never chosen with the mouse: a click on it is the plot's
}

void PeakMarkersItem::draw(QCPPainter* painter) {
  labelRects_.clear();
  QCPAxisRect* rect = clipAxisRect();
  if (!rect) return;
  QCPAxis* keyAxis = rect->axis(QCPAxis::atBottom);
  QCPAxis* valueAxis = rect->axis(QCPAxis::atLeft);
  const QRectF area = rect->rect();
  // Each marker's tip on its peak; markers off the plot (or at 0 Hz on a logarithmic axis) are
  // not drawn.
  std::vector<QPointF> tips;
  std::vector<QRectF> taken;
  for (const Marker& marker : markers_) {
    if (keyAxis->scaleType() == QCPAxis::stLogarithmic && marker.key <= 0) {
      tips.emplace_back(qQNaN(), qQNaN());
      continue;
    }
    const QPointF tip(keyAxis->coordToPixel(marker.key), valueAxis->coordToPixel(marker.value));
    tips.push_back(area.contains(tip) ? tip : QPointF(qQNaN(), qQNaN()));
    if (area.contains(tip)) {
      taken.emplace_back(tip.x() - kMarkerSize / 2.0, tip.y() - kMarkerSize - 1, kMarkerSize,
                         kMarkerSize + 1);
    }
  }
  if (parentPlot()->legend && parentPlot()->legend->visible()) {
    taken.push_back(parentPlot()->legend->outerRect());
  }

  painter->setFont(parentPlot()->font());
  const QFontMetricsF metrics(painter->font());
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    const QPointF tip = tips[i];
    if (std::isnan(tip.x())) continue;
    const Marker& marker = markers_[i];
    painter->setPen(QPen(marker.colour, 1));
    painter->setBrush(marker.colour);
    const std::array<QPointF, 3> triangle{
        tip, QPointF(tip.x() - kMarkerSize / 2.0, tip.y() - kMarkerSize),
        QPointF(tip.x() + kMarkerSize / 2.0, tip.y() - kMarkerSize)};
    painter->drawPolygon(triangle.data(), static_cast<int>(triangle.size()));

    const QSizeF size(metrics.horizontalAdvance(marker.label) + 6, metrics.height() + 2);
    const std::optional<QRectF> free = FreeLabelPlace(tip, size, area, taken);
    if (!free) continue;
    taken.push_back(*free);
    labelRects_.push_back(*free);
    // Over the traces' noise on a pale ground of its own, so that it stays legible.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 210));
    painter->drawRect(*free);
    painter->setPen(marker.colour);
    painter->drawText(*free, Qt::AlignCenter, marker.label);
  }
}

}  // namespace ui
