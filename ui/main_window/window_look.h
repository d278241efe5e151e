// The window's colours and font.
#pragma once

class QIcon;
class QPalette;
class QWidget;

namespace ui {

// Background 0x8ED1F2 (blue-green-red: red 242, green 209, blue 142) and "MS Sans Serif" at
// 11 pixels, mapped to the metric-compatible Liberation Sans.
void ApplyWindowLook(QWidget& window);

// The window's colours, the same under every desktop theme: that background, dark text and the
// light buttons and fields of Qt's own style.
QPalette WindowPalette();

// Qt's own light look, whatever the desktop's theme: the colours of the window's menus, which
// belong to it as its controls do (a dark theme's menu drew unchecked boxes as dark as its
// background).
QPalette LightPalette();

// The application's icon (title bar, task bar) and its desktop entry's name, which desktops
// use to match the window with the menu entry.
void ApplyApplicationIdentity();

// The icon in the sizes built into the program.
QIcon ProgramIcon();

}  // namespace ui
