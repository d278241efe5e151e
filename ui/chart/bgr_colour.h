// The acquisition code's colours (blue-green-red values, acquisition/sample_chart.h) as Qt's.
#pragma once

#include <QColor>
#include <cstdint>

namespace ui {

inline QColor FromBgr(std::uint32_t bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace ui
