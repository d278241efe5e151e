// The window's look is its own under any desktop theme: a dark theme's palette lends it
// neither its light text nor its dark fields, and every label stays readable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <cmath>

#include "tests/support/wcag_contrast.h"
#include "tests/ui/form_fixture.h"
#include "ui/main_window/window_look.h"

namespace {

using testing_support::Contrast;

// A desktop's dark theme, as a platform theme hands it to the application.
QPalette DarkPalette() {
  QPalette dark(QColor(53, 53, 53), QColor(45, 45, 45));
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                          QPalette::BrightText, QPalette::ToolTipText}) {
    dark.setColor(role, QColor(238, 238, 236));
  }
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  return dark;
}

class WindowPaletteTest : public testing_support::FormTest {
 protected:
  void SetUp() override {
    saved_ = QApplication::palette();
    QApplication::setPalette(DarkPalette());
  }
  void TearDown() override { QApplication::setPalette(saved_); }

 private:
  QPalette saved_;
};

TEST_F(WindowPaletteTest, UnderADarkThemeLabelsAreDarkOnTheWindowsBackground) {
  Open().show();
  QLabel* label = ui().Label7;  // the sample rate
  const QPalette& shown = label->palette();
  EXPECT_EQ(shown.color(QPalette::Window), QColor(242, 209, 142));
  EXPECT_GE(Contrast(shown.color(QPalette::WindowText), shown.color(QPalette::Window)), 7.0);
  const QPalette& edit = ui().Edit1->palette();
  EXPECT_GE(Contrast(edit.color(QPalette::Text), edit.color(QPalette::Base)), 7.0);

  // Rendered: the label's darkest pixels are its text, dark against the light background.
  const QImage picture = label->grab().toImage();
  double darkest = 1.0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      darkest = std::min<double>(darkest, picture.pixelColor(x, y).lightnessF());
    }
  }
  EXPECT_LT(darkest, 0.35) << "no dark text drawn on the label";
  EXPECT_EQ(picture.pixelColor(0, 0), QColor(242, 209, 142));
}

TEST_F(WindowPaletteTest, TheWindowLooksTheSameUnderEveryTheme) {
  const QPalette underDark = Open().palette();
  form.reset();
  QApplication::setPalette(QPalette(Qt::white));
  const QPalette underLight = Open().palette();
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    const auto r = static_cast<QPalette::ColorRole>(role);
    EXPECT_EQ(underDark.color(r), underLight.color(r)) << role;
  }
}

}  // namespace
