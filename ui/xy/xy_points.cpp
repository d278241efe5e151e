/*
 * Paints the kept records as single pixels in an image the size of the axis rect, then puts that
 * image on the plot in one call. The frames stay until they are replaced, and each draw places
 * them by the axis ranges of that moment. The image is kept between draws and reallocated only
 * when the rect changes size.
 */
#include "ui/xy/xy_points.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ui {
namespace {}  // namespace

XyPoints::XyPoints(QCustomPlot* plot) : QCPLayerable(plot, QString(), nullptr) {
  setLayer(plot->layer(QStringLiteral("main")));
}

QRect XyPoints::clipRect() const {
  return parentPlot()->axisRect()->rect();
}

void XyPoints::applyDefaultAntialiasingHint(QCPPainter* painter) const {
  painter->setAntialiasing(false);
}

void XyPoints::draw(QCPPainter* painter) {
  QCPAxisRect* rect = parentPlot()->axisRect();
  const QRect area = rect->rect();
  if (area.isEmpty() || frames_.empty()) return;
  if (image_.size() != area.size()) {
    image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
  }
  image_.fill(Qt::transparent);
  QCPAxis* x = rect->axis(QCPAxis::atBottom);
  QCPAxis* y = rect->axis(QCPAxis::atLeft);
  // Pixels per unit and the pixel of 0, so a pair is placed with a multiply and an add.
  const double xScale = x->coordToPixel(1) - x->coordToPixel(0);
  // Offsets are relative to the image's corner. With 0 to 2 across 400 pixels, xScale is 200 and x
  // = 1.5 lands in column 300; this holds for linear axes.
  const double xZero = x->coordToPixel(0) - area.left();
  const double yScale = y->coordToPixel(1) - y->coordToPixel(0);
  const double yZero = y->coordToPixel(0) - area.top();
  const double width = area.width();
  const double height = area.height();
  auto* bits = reinterpret_cast<QRgb*>(image_.bits());
  const auto stride = static_cast<std::ptrdiff_t>(image_.bytesPerLine() / 4);
  for (std::size_t f = 0; f < frames_.size(); ++f) {
    // Four frames get alpha 63, 127, 191 and 255. Pixels are overwritten, not blended, so the
    // newest frame, drawn last, wins.
    const int alpha = static_cast<int>(255 * (f + 1) / frames_.size());
    const QRgb argb = qPremultiply(qRgba(colour_.red(), colour_.green(), colour_.blue(), alpha));
    for (const traces::XyPoint& pair : frames_[f]) {
      const double px = xZero + pair.x * xScale;
      const double py = yZero + pair.y * yScale;
      if (!(px >= 0 && py >= 0 && px < width && py < height)) continue;  // NaN too
      bits[static_cast<std::ptrdiff_t>(py) * stride + static_cast<std::ptrdiff_t>(px)] = argb;
    }
  }
  painter->drawImage(area.topLeft(), image_);
}

}  // namespace ui
