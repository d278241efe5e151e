#include "ui/tool_frame/window_placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ui {
namespace {

constexpr int kGap = 8;

}  // namespace

void PlaceBeside(QWidget& tool, const QWidget& main) {
  const QScreen* screen = main.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect beside = main.frameGeometry();
  // The frame the window manager will add, taken from the main window's own.
  const QMargins frame(main.geometry().left() - beside.left(), main.geometry().top() - beside.top(),
                       beside.right() - main.geometry().right(),
                       beside.bottom() - main.geometry().bottom());
  tool.adjustSize();
  const QSize largest = area.size().shrunkBy(frame);
  const QSize size = tool.size().boundedTo(largest);
  if (size != tool.size()) tool.resize(size);
  const int width = size.width() + frame.left() + frame.right();
  const int height = size.height() + frame.top() + frame.bottom();

  int x = beside.right() + 1 + kGap;
  if (x + width > area.right() + 1) {
    const int left = beside.left() - kGap - width;
    x = left >= area.left() ? left : area.right() + 1 - width;
  }
  x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - width));
  const int y =
      std::clamp(beside.top(), area.top(), std::max(area.top(), area.bottom() + 1 - height));
  tool.move(x, y);  // move() places the frame's top left corner
}

}  // namespace ui
