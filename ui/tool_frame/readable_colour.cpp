/*
 * Measures the contrast of two colours by their relative luminance and shifts a colour's lightness
 * in steps of a hundredth until it reads well on its background.
 */
#include "ui/tool_frame/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr double kReadable = 4.5;  // WCAG's level for normal text

double Luminance(const QColor& c) {
  const auto channel = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background) {
  if (ContrastRatio(colour, background) >= kReadable) return colour;
  // Towards the end of the scale that stands further from the background.
  const bool darken = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background);
  const QColor hsl = colour.toHsl();
  QColor moved = colour;
  for (int step = 1; step <= 100; ++step) {
    const double lightness =
        std::clamp(hsl.lightnessF() + (darken ? -step : step) / 100.0, 0.0, 1.0);
    moved = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness);
    if (ContrastRatio(moved, background) >= kReadable) break;
  }
  return moved;
}

}  // namespace ui
