#include "ui/window_look.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <memory>

namespace ui {

void ApplyWindowLook(QWidget& window) {
  QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  // Liberation Sans runs about 5% wider than the original face; at 95% letter spacing every
  // caption takes the room the layout was drawn for, so neighbouring labels keep their gap.
  font.setLetterSpacing(QFont::PercentageSpacing, 95);
  window.setFont(font);
  window.setPalette(WindowPalette());
  window.setAutoFillBackground(true);
}

QPalette WindowPalette() {
  // A whole palette of its own, so that a desktop theme (a dark one above all) lends the window
  // none of its colours: the light look Qt's own style has, on the window's background.
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  const QPalette standard = fusion ? fusion->standardPalette() : QPalette(QColor(239, 239, 239));
  QPalette palette;
  for (int group = 0; group < QPalette::NColorGroups; ++group) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto g = static_cast<QPalette::ColorGroup>(group);
      const auto r = static_cast<QPalette::ColorRole>(role);
      palette.setBrush(g, r, standard.brush(g, r));  // every role set: nothing inherited
    }
  }
  palette.setColor(QPalette::Window, QColor(242, 209, 142));
  return palette;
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
