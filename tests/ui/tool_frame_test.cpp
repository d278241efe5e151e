// Where a tool window opens (the rule alone, from tables of scenes and a seeded sweep), the
// trace colours' text on any theme's background, and every tool window whole, its text uncut,
// under a larger font and a dark theme's palette.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <cmath>
#include <random>

#include "tests/support/wcag_contrast.h"
#include "tests/ui/menu_fixture.h"
#include "ui/measurements/measurement_window.h"
#include "ui/records/logging_window.h"
#include "ui/spectrum/spectrum_window.h"
#include "ui/tool_frame/panel_view.h"
#include "ui/tool_frame/readable_colour.h"
#include "ui/tool_frame/window_placement.h"
#include "ui/traces/averaging_window.h"
#include "ui/traces/math_window.h"
#include "ui/traces/references_window.h"
#include "ui/xy/xy_window.h"

namespace {

using testing_support::Contrast;

using ui::PlaceTool;
using ui::ToolScene;

long long Shared(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// The main window as the window manager frames it, 664 x 479, and its controls: the column
// right of the chart and the row below it.
QRect MainAt(int x, int y) {
  return {x, y, 664, 479};
}
std::vector<QRect> ControlsOf(const QRect& main) {
  return {{main.left() + 545, main.top() + 21, 118, 457},
          {main.left() + 9, main.top() + 429, 520, 50}};
}

bool Stacked(const std::vector<QRect>& open, const QPoint& at) {
  return std::any_of(open.begin(), open.end(), [&](const QRect& o) {
    return std::abs(o.left() - at.x()) < 28 && std::abs(o.top() - at.y()) < 28;
  });
}
long long OnControls(const ToolScene& scene, const QRect& r) {
  long long covered = 0;
  for (const QRect& control : scene.controls) covered += Shared(r, control);
  return covered;
}
// Whether a search of every spot on a 4-pixel grid finds one off the controls and off every open
// window's spot.
bool FreeSpotExists(const ToolScene& scene, QSize size) {
  const QRect& area = scene.area;
  for (int x = area.left(); x + size.width() <= area.right() + 1; x += 4) {
    for (int y = area.top(); y + size.height() <= area.bottom() + 1; y += 4) {
      const QRect r(QPoint(x, y), size);
      if (!Stacked(scene.open, r.topLeft()) && OnControls(scene, r) == 0) return true;
    }
  }
  return false;
}

struct PlacementCase {
  const char* what;
  ToolScene scene;
  QSize size, least;
  QRect expected;
};

// The rule's cases, each with where the window must open.
TEST(ToolPlacement, OpensWhereTheRuleSays) {
  const QRect fullHd(0, 0, 1920, 1080);
  const QRect centred = MainAt(628, 300);
  const std::vector<PlacementCase> cases{
      {"room right of the main window: there, level with its top",
       {fullHd, centred, ControlsOf(centred), {}},
       {600, 500},
       {300, 200},
       {1300, 300, 600, 500}},
      {"the main window at the right edge: left of it",
       {fullHd, MainAt(1256, 100), ControlsOf(MainAt(1256, 100)), {}},
       {600, 500},
       {300, 200},
       {648, 100, 600, 500}},
      {"too wide for either side, its content narrow enough: narrowed right of it",
       {fullHd, centred, ControlsOf(centred), {}},
       {906, 494},
       {600, 400},
       {1300, 300, 620, 494}},
      {"low enough for below it, where the sides are too narrow: there, level with its left",
       {QRect(0, 0, 1400, 1080), MainAt(368, 100), ControlsOf(MainAt(368, 100)), {}},
       {900, 300},
       {600, 200},
       {368, 587, 900, 300}},
      {"larger than the screen: shrunk to it, in its corner",
       {QRect(0, 0, 1024, 768), MainAt(180, 144), ControlsOf(MainAt(180, 144)), {}},
       {1500, 900},
       {300, 200},
       {0, 0, 1024, 768}},
      {"a panel above the screen's area: below it",
       {QRect(0, 32, 1920, 1048), MainAt(600, 0), ControlsOf(MainAt(600, 0)), {}},
       {600, 500},
       {300, 200},
       {1272, 32, 600, 500}},
  };
  for (const PlacementCase& c : cases) {
    EXPECT_EQ(PlaceTool(c.scene, c.size, c.least), c.expected) << c.what;
  }
}

// On a screen the main window nearly fills, the window covers the chart, never the controls,
// where it fits beside them; each window opened after another opens off its spot.
TEST(ToolPlacement, OnASmallScreenOffTheControlsAndNeverOnTheLastOne) {
  const QRect area(0, 0, 1024, 768);
  const QRect main = MainAt(180, 144);
  ToolScene scene{area, main, ControlsOf(main), {}};
  const std::vector<QSize> tools{{612, 537}, {589, 576}, {329, 180}, {628, 141},
                                 {345, 267}, {575, 516}, {270, 131}};
  for (const QSize size : tools) {
    const QRect spot = PlaceTool(scene, size, size);
    const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height());
    EXPECT_TRUE(area.contains(spot)) << what;
    if (FreeSpotExists(scene, size)) {
      EXPECT_EQ(OnControls(scene, spot), 0) << what;
    } else {
      // Too tall for the screen beside the row below the chart: at least off the column.
      EXPECT_EQ(Shared(spot, scene.controls[0]), 0) << what;
    }
    EXPECT_FALSE(Stacked(scene.open, spot.topLeft())) << what;
    scene.open.push_back(spot);
  }
}

// Random scenes, the outcome checked against what a search of every spot on a 4-pixel grid
// finds: wholly on the area; off the controls whenever some spot is; off the main window
// whenever a side has the room; never on the spot of an open window.
TEST(ToolPlacement, SeededScenesAgainstASearchOfEverySpot) {
  std::mt19937 random(20240611);
  const auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int n = 0; n < 300; ++n) {
    const QRect area(between(0, 40), between(0, 40), between(900, 1920), between(700, 1080));
    const QRect main(area.left() + between(0, area.width() - 664),
                     area.top() + between(0, area.height() - 479), 664, 479);
    ToolScene scene{area, main, ControlsOf(main), {}};
    for (int open = between(0, 3); open > 0; --open) {
      scene.open.emplace_back(area.left() + between(0, 300), area.top() + between(0, 300),
                              between(200, 600), between(100, 500));
    }
    const QSize size(between(200, 900), between(100, 600));
    const QRect spot = PlaceTool(scene, size, size);
    const std::string at = "scene " + std::to_string(n);
    ASSERT_TRUE(area.contains(spot)) << at;
    ASSERT_EQ(spot.size(), size) << at;
    EXPECT_FALSE(Stacked(scene.open, spot.topLeft())) << at;
    if (FreeSpotExists(scene, size)) {
      EXPECT_EQ(OnControls(scene, spot), 0) << at;
    }
    const bool sideRoom = area.right() - main.right() - 8 >= size.width() ||
                          main.left() - 8 - area.left() >= size.width();
    if (sideRoom && scene.open.empty()) {
      EXPECT_EQ(Shared(spot, main), 0) << at;
    }
  }
}

// Each trace colour on a light, a dark and a mid-grey table: readable, its hue kept, and left as
// it is where it is readable already.
TEST(ReadableColour, EveryTraceColourOnEveryBackground) {
  const std::vector<QColor> colours{QColor(255, 140, 0),
                                    QColor(0, 160, 160),
                                    QColor(170, 0, 255),
                                    QColor(120, 120, 0),
                                    Qt::red,
                                    Qt::blue,
                                    Qt::yellow,
                                    Qt::black,
                                    Qt::white};
  const std::vector<QColor> backgrounds{Qt::white, QColor(30, 30, 30), QColor(45, 45, 45),
                                        QColor(128, 128, 128), QColor(255, 255, 220)};
  for (const QColor& background : backgrounds) {
    for (const QColor& colour : colours) {
      const QColor text = ui::ReadableOn(colour, background);
      const std::string what =
          colour.name().toStdString() + " on " + background.name().toStdString();
      EXPECT_GE(Contrast(text, background), 4.5) << what << " gives " << text.name().toStdString();
      if (Contrast(colour, background) >= 4.5) {
        EXPECT_EQ(text, colour) << what;
      }
      if (colour.hslSaturation() > 0 && text.hslSaturation() > 0) {
        const int turn = std::abs(text.hslHue() - colour.hslHue());
        EXPECT_LE(std::min(turn, 360 - turn), 3) << what << " gives " << text.name().toStdString();
      }
    }
  }
}

// A desktop's dark theme, as a platform theme hands it to the application, with a larger font.
class LargeDarkToolWindowsTest : public testing_support::MenuFormTest {
 protected:
  void SetUp() override {
    savedPalette_ = QApplication::palette();
    savedFont_ = QApplication::font();
    QPalette dark(QColor(53, 53, 53), QColor(45, 45, 45));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      dark.setColor(role, QColor(238, 238, 236));
    }
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    QFont large = savedFont_;
    large.setPixelSize(18);
    QApplication::setFont(large);
    MenuFormTest::SetUp();
  }
  void TearDown() override {
    form.reset();
    QApplication::setPalette(savedPalette_);
    QApplication::setFont(savedFont_);
  }

  // What the window shows cut: a text widget smaller than its text needs, or reaching out of
  // the window.
  static std::vector<std::string> Cut(QWidget& window) {
    std::vector<std::string> cut;
    const QRect inside = window.rect();
    for (QWidget* part : window.findChildren<QWidget*>()) {
      if (!part->isVisible()) continue;
      const bool text = qobject_cast<QLabel*>(part) || qobject_cast<QAbstractButton*>(part) ||
                        dynamic_cast<ui::PanelView*>(part);
      if (!text) continue;
      const QSize least = part->minimumSizeHint();
      const QRect there(part->mapTo(&window, QPoint(0, 0)), part->size());
      const QString name =
          window.windowTitle() + ": " + part->metaObject()->className() + " " +
          (qobject_cast<QLabel*>(part)            ? qobject_cast<QLabel*>(part)->text()
           : qobject_cast<QAbstractButton*>(part) ? qobject_cast<QAbstractButton*>(part)->text()
                                                  : QString());
      if (part->width() < least.width() || part->height() < least.height()) {
        cut.push_back(name.toStdString() + " is " + std::to_string(part->width()) + "x" +
                      std::to_string(part->height()) + ", its text needs " +
                      std::to_string(least.width()) + "x" + std::to_string(least.height()));
      } else if (!inside.contains(there)) {
        cut.push_back(name.toStdString() + " reaches out of the window");
      }
    }
    return cut;
  }

 private:
  QPalette savedPalette_;
  QFont savedFont_;
};

TEST_F(LargeDarkToolWindowsTest, EveryToolWindowShowsAllItsTextAsItGrows) {
  // The trigger off: records free-running, and Usrednianie's note about it comes after it shows.
  if (ui().poz->isChecked()) QTest::mouseClick(ui().poz, Qt::LeftButton);
  TakeRecord();
  for (const char* entry : {"Pomiary", "Widmo", "Usrednianie", "Matematyka", "Wzorzec", "XY"}) {
    MenuAction(entry)->trigger();
  }
  auto& traces = form->Tools().Traces();
  QTest::mouseClick(traces.References()->findChild<QPushButton*>(), Qt::LeftButton);
  for (int r = 0; r < 3; ++r) TakeRecord();
  ASSERT_TRUE(traces.Averaging()->NoteText().startsWith("Wyzwalanie swobodne"))
      << traces.Averaging()->NoteText().toStdString();
  ui::SpectrumWindow* spectrum = form->Tools().Spectrum().Window();
  QTRY_VERIFY_WITH_TIMEOUT(spectrum->Text().contains("podstawowa"), 5000);

  const auto folder = dir / "zapis";
  std::filesystem::create_directory(folder);
  dialogs.loggingFile = {QString::fromStdString((folder / "rekord").string()), "WAV (*.wav)"};
  MenuAction("Zapisuj kazdy rekord...")->trigger();
  ASSERT_NE(form->Tools().Logging().Window(), nullptr);
  QApplication::processEvents();  // the layouts' requests

  const std::vector<QWidget*> windows{form->Tools().Measurements().Window(),
                                      spectrum,
                                      traces.Averaging(),
                                      traces.Math(),
                                      traces.References(),
                                      form->Tools().Xy().Window(),
                                      form->Tools().Logging().Window()};
  for (QWidget* window : windows) {
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible()) << window->windowTitle().toStdString();
    for (const std::string& cut : Cut(*window)) ADD_FAILURE() << cut;
  }
  // Wzorzec: every column in sight, none behind the scroll bar.
  auto* table = traces.References()->findChild<QTableWidget*>();
  ASSERT_GT(table->rowCount(), 0);
  EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
  const int last = table->columnCount() - 1;
  EXPECT_LE(table->columnViewportPosition(last) + table->columnWidth(last),
            table->viewport()->width());
  // ... and its names in the traces' colours, readable on the dark table.
  for (int row = 0; row < table->rowCount(); ++row) {
    EXPECT_GE(
        Contrast(table->item(row, 0)->foreground().color(), table->palette().color(QPalette::Base)),
        4.5);
  }
}

}  // namespace
