#include "ui/window_look.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace ui {

void ApplyWindowLook(QWidget& window) {
  QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  window.setFont(font);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(242, 209, 142));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
}

}  // namespace ui
