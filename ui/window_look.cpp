#include "ui/window_look.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QWidget>

namespace ui {

void ApplyWindowLook(QWidget& window) {
  QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  // Liberation Sans runs about 5% wider than the original face; at 95% letter spacing every
  // caption takes the room the layout was drawn for, so neighbouring labels keep their gap.
  font.setLetterSpacing(QFont::PercentageSpacing, 95);
  window.setFont(font);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(242, 209, 142));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const char* size : {"48", "128", "256"}) {
    icon.addFile(QStringLiteral(":/icons/oscyloskop-%1.png").arg(size));
  }
  return icon;
}

void ApplyApplicationIdentity() {
  QGuiApplication::setDesktopFileName(QStringLiteral("oscyloskop"));
  QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace ui
