#include "ui/main_window/window_look.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QWidget>
#include <array>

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
  QPalette palette = LightPalette();
  palette.setColor(QPalette::Window, QColor(242, 209, 142));
  return palette;
}

QPalette LightPalette() {
  // Qt's own light look (Fusion's palette with no desktop theme), written out: Fusion's
  // standardPalette() follows the platform theme, a dark theme's colours included.
  // Rows: active, disabled, inactive; columns: the colour roles in QPalette's order.
  static constexpr std::array<std::array<QRgb, 21>, 3> kLight{{
      {0xff000000, 0xffefefef, 0xffffffff, 0xffcacaca, 0xff9f9f9f, 0xffb8b8b8, 0xff000000,
       0xffffffff, 0xff000000, 0xffffffff, 0xffefefef, 0xff767676, 0xff308cc6, 0xffffffff,
       0xff0000ff, 0xffff00ff, 0xfff7f7f7, 0xff000000, 0xffffffdc, 0xff000000, 0x80000000},
      {0xffbebebe, 0xffefefef, 0xffffffff, 0xffcacaca, 0xffbebebe, 0xffb8b8b8, 0xffbebebe,
       0xffffffff, 0xffbebebe, 0xffefefef, 0xffefefef, 0xffb1b1b1, 0xff919191, 0xffffffff,
       0xff0000ff, 0xffff00ff, 0xfff7f7f7, 0xff000000, 0xffffffdc, 0xff000000, 0x80000000},
      {0xff000000, 0xffefefef, 0xffffffff, 0xffcacaca, 0xff9f9f9f, 0xffb8b8b8, 0xff000000,
       0xffffffff, 0xff000000, 0xffffffff, 0xffefefef, 0xff767676, 0xff308cc6, 0xffffffff,
       0xff0000ff, 0xffff00ff, 0xfff7f7f7, 0xff000000, 0xffffffdc, 0xff000000, 0x80000000},
  }};
  static_assert(QPalette::NColorRoles == 21 && QPalette::NColorGroups == 3);
  QPalette palette;
  for (int group = 0; group < QPalette::NColorGroups; ++group) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      palette.setColor(
          static_cast<QPalette::ColorGroup>(group), static_cast<QPalette::ColorRole>(role),
          QColor::fromRgba(
              kLight[static_cast<std::size_t>(group)][static_cast<std::size_t>(role)]));
    }
  }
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
