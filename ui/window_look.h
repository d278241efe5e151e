// The window's colours and font.
#pragma once

class QWidget;

namespace ui {

// Background 0x8ED1F2 (blue-green-red: red 242, green 209, blue 142) and "MS Sans Serif" at
// 11 pixels, mapped to the metric-compatible Liberation Sans.
void ApplyWindowLook(QWidget& window);

}  // namespace ui
