/*
 * Drives the oscilloscope's main window as an operator would, with clicks and keys, against a
 * simulated card whose port traffic is recorded. A test opens the window through the fixture, may
 * run the card's clock, acts on controls, then compares the window's state, labels, timers and
 * chart with the words written and the sample reads counted. Cycles and monitors run from timers,
 * so tests must let the event loop turn before checking them, and actions meant for the middle of
 * a cycle are scheduled before START is clicked. Parameterized cases cover control edits, keys and
 * failed starts, and the last tests check the message boxes.
 */
#include "ui/main_window/tform1.h"
#include "card/simulated/played_inputs.h"
#include "results/saved_record.h"
#include "ui/main_window/window_look.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>

#include "card/simulated/simulated_inputs.h"
#include "errors/runtime_error.h"
#include "tests/ui/form_fixture.h"
#include "ui/dialogs/operator_dialogs.h"
#include "ui/main_window/caption_fit.h"

namespace {

using testing_support::FormTest;
using testing_support::PortAccess;

// The control word after start up, and the base for the expected words below. Bits 16 to 23 hold
// ScrollBar1 (127 = 0x7F), bit 15 zakres, bits 4 to 6 czest (7 gives 0x70) and bits 2 and 3 dlug
// (1 gives 0x04). The two lowest bits are 0 here and carry the command of the START and STOP
// buttons.
constexpr std::uint32_t kStart = 0x007F8074;

// Rising crossings of zero, with a dead band wider than the simulated card's noise.
int RisingCrossings(std::span<const std::int32_t> samples, int band) {
  // With band 100 the samples -150, 50, 150, 50, 150 count as one crossing: the 50s lie inside the
  // band and leave the state alone, so the second 150 finds it already high.
  int crossings = 0;
  // Empty until a sample first leaves the band. A record that begins high therefore does not count
  // its first samples as a rise, since an empty optional does not equal false.
  std::optional<bool> high;
  for (const std::int32_t v : samples) {
    if (v > band) {
      if (high == false) ++crossings;
      high = true;
    } else if (v < -band) {
      // Only a sample below the negative band arms the next count; falling back to zero is not
      // enough.
      high = false;
    }
  }
  return crossings;
}

// Checks the window before the event loop has run, so no timer has fired yet and the labels still
// hold their layout texts. Label1 in particular shows the control word only after an edit.
TEST_F(FormTest, StartsFoundWithLayoutDefaults) {
  ui::Tform1& w = Open();
  EXPECT_EQ(w.windowTitle(), "  Karta zainstalowana pod adresem  -  $0300");
  EXPECT_EQ(w.objectName(), "form1");
  EXPECT_EQ(w.state().CardBase, 0x300);
  EXPECT_EQ(w.state().konfig, kStart);
  EXPECT_EQ(w.state().LastIndex, 511);
  // Start up sends one word, with command bits 0. Later tests count on this entry being the first
  // in the log.
  EXPECT_EQ(Commands(), std::vector<std::uint32_t>{kStart});
  EXPECT_TRUE(dialogs.errors.empty());

  EXPECT_EQ(ui().Label1->text(), "Label1");
  EXPECT_EQ(ui().Label4->text(), "Label4");
  EXPECT_EQ(ui().Label5->text(), "0");
  EXPECT_EQ(ui().Label6->text(), "0");
  EXPECT_EQ(ui().Label7->text(), "1kHz");
  EXPECT_EQ(ui().Label11->text(), "512B");
  EXPECT_EQ(ui().Label8->text(), "Pokazujemy 512 probek");
  EXPECT_EQ(ui().Edit1->text(), "wyniki.txt");
  EXPECT_TRUE(ui().zakres->isChecked());
  for (QCheckBox* box : {ui().x100, ui().poz, ui().zbpoz, ui().kan_b, ui().hard, ui().zbhard,
                         ui().CheckBox2, ui().CheckBox1}) {
    EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
  }
  // x100 is disabled by the layout, which is why the edit cases leave it out and a test of its own
  // clicks it.
  EXPECT_FALSE(ui().x100->isEnabled());
  EXPECT_EQ(ui().czest->value(), 7);
  EXPECT_EQ(ui().dlug->value(), 1);
  EXPECT_EQ(ui().ScrollBar1->value(), 127);
  // The ends are 3 and 252, not 0 and 255; the Home and End cases further down rely on them.
  EXPECT_EQ(ui().ScrollBar1->minimum(), 3);
  EXPECT_EQ(ui().ScrollBar1->maximum(), 252);

  // Of the three timers only Timer2, the status monitor, runs while idle. Timer1 drives the cycles
  // and Timer3 the live readout, and both wait for a button. The waits in later tests are chosen
  // from these three intervals.
  EXPECT_FALSE(w.Timer1().isActive());
  EXPECT_TRUE(w.Timer2().isActive());
  EXPECT_FALSE(w.Timer3().isActive());
  EXPECT_EQ(w.Timer1().interval(), 500);
  EXPECT_EQ(w.Timer2().interval(), 400);
  EXPECT_EQ(w.Timer3().interval(), 300);
}

// The part of a control the operator sees: a check box's indicator and caption, not the empty
// rest of its rectangle (the layout lets that run under a neighbour); any other control whole.
QRect SeenRect(const QWidget& control) {
  const auto* box = qobject_cast<const QCheckBox*>(&control);
  if (box == nullptr) return control.geometry();
  QStyleOptionButton option;
  option.initFrom(box);
  // The style decides how wide the indicator is, so the caption's left edge is asked of it instead
  // of being fixed here.
  const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
  const int width = contents.left() + box->fontMetrics().horizontalAdvance(box->text());
  // The width is capped at the box's own, so a caption too long for its box is not counted beyond
  // the rectangle in which it is drawn.
  return {box->pos(), QSize(std::min(width, box->width()), box->height())};
}

// What the operator sees of the window: fixed, in the layout's colour and face; every control
// whole inside it, none covering another's indicator or caption (rows may touch by one pixel
// line); the chart at the
// top left up to the control column and the row of START and STOP; the command buttons one
// under another in their order, START, STOP, Cyfry START, Cyfry STOP side by side in theirs.
TEST_F(FormTest, TheOperatorSeesEveryControlWholeAndInItsPlace) {
  ui::Tform1& w = Open();
  w.show();
  EXPECT_EQ(w.size(), QSize(662, 458));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());  // not resizable
  EXPECT_EQ(w.windowType(), Qt::Window);        // not a tool window
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(242, 209, 142));
  EXPECT_EQ(w.font().pixelSize(), 11);

  const QRect window = w.rect();
  // Direct children only: the parts inside a compound control would overlap their own parent and
  // have geometry relative to it, not to the window.
  const QList<QWidget*> controls = w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Guards the loops below, which would pass without checking anything if the list came back
  // empty.
  ASSERT_GE(controls.size(), 30);
  for (QWidget* control : controls) {
    const std::string name = control->objectName().toStdString();
    EXPECT_TRUE(control->isVisible()) << name;
    EXPECT_GE(control->width(), 5) << name;
    EXPECT_GE(control->height(), 5) << name;
    EXPECT_TRUE(window.contains(control->geometry())) << name;
  }
  for (qsizetype i = 0; i < controls.size(); ++i) {
    // Starting at i + 1 compares each pair once and never a control with itself.
    for (qsizetype j = i + 1; j < controls.size(); ++j) {
      const QRect overlap = SeenRect(*controls[i]) & SeenRect(*controls[j]);
      // Intersecting rectangles that do not meet gives an empty one. A shared strip one pixel high
      // is accepted whatever its width; two rows or more fail.
      EXPECT_TRUE(overlap.isEmpty() || overlap.height() <= 1)
          << controls[i]->objectName().toStdString() << " and "
          << controls[j]->objectName().toStdString();
    }
  }

  const QRect chart = ui().Chart1->geometry();
  EXPECT_LE(chart.left(), 8);
  EXPECT_LE(chart.top(), 8);
  const QList<QPushButton*> column{ui().Button1, ui().Button2, ui().Button3, ui().Button4,
                                   ui().Button5};
  const QList<QPushButton*> row{ui().Button7, ui().Button8, ui().Button9, ui().Button10};
  for (QPushButton* button : column) {
    const std::string name = button->objectName().toStdString();
    EXPECT_EQ(button->x(), ui().Button1->x()) << name;
    EXPECT_EQ(button->width(), ui().Button1->width()) << name;
    // QRect::right() is the last column inside the rectangle, so the strict comparison means the
    // button starts beyond the chart's last pixel, and the next check bounds the gap.
    EXPECT_GT(button->x(), chart.right()) << name;
    EXPECT_LE(button->x() - chart.right(), 8) << name;  // the chart reaches the column
  }
  for (qsizetype k = 1; k < column.size(); ++k) {
    // bottom() is the last row inside the button above, so equality lets two neighbours share that
    // one row. The buttons of the row below get no such allowance sideways.
    EXPECT_GE(column[k]->y(), column[k - 1]->geometry().bottom()) << k;
  }
  for (QPushButton* button : row) {
    const std::string name = button->objectName().toStdString();
    EXPECT_EQ(button->y(), ui().Button7->y()) << name;
    EXPECT_GT(button->y(), chart.bottom()) << name;
    EXPECT_LE(button->y() - chart.bottom(), 8) << name;  // the chart reaches the row
  }
  for (qsizetype k = 1; k < row.size(); ++k) {
    EXPECT_GT(row[k]->x(), row[k - 1]->geometry().right()) << k;
  }
}

// Measures captions with the fonts really in use, so a change of face or text that no longer fits
// fails here even when the geometry is unchanged.
TEST_F(FormTest, EveryCaptionFitsItsControlInsideTheWindow) {
  ui::Tform1& w = Open();
  w.show();
  for (QWidget* widget : w.findChildren<QWidget*>()) {
    if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QCheckBox*>(widget) &&
        !qobject_cast<QPushButton*>(widget)) {
      continue;
    }
    const std::string name = widget->objectName().toStdString();
    if (qobject_cast<QLabel*>(widget)) {
      // A label has no frame or indicator to allow for, so its size hint is compared directly;
      // buttons and check boxes lose room to theirs and are measured against CaptionRoom.
      EXPECT_LE(widget->sizeHint().width(), widget->width()) << name;
    } else {
      const auto* control = static_cast<QAbstractButton*>(widget);
      EXPECT_LE(control->fontMetrics().horizontalAdvance(control->text()),
                ui::CaptionRoom(*control))
          << name;
    }
    // Inclusive edges of the 662 by 458 window: the last column is 661 and the last row 457.
    EXPECT_LE(widget->geometry().right(), 661) << name;
    EXPECT_LE(widget->geometry().bottom(), 457) << name;
  }
}

// Labels size themselves to their text, so a wider face would push one into its neighbour.
TEST_F(FormTest, NoLabelRunsIntoAnotherControl) {
  ui::Tform1& w = Open();
  w.show();
  std::vector<QWidget*> controls;
  for (QWidget* widget : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The chart is left out; its place against the buttons is checked with the layout.
    if (widget != ui().Chart1) controls.push_back(widget);
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      // Only pairs with at least one label matter here. The whole rectangles are compared, not
      // just the visible parts of check boxes, so this is stricter for labels than the layout
      // test.
      if (!qobject_cast<QLabel*>(controls[i]) && !qobject_cast<QLabel*>(controls[j])) continue;
      // The layout lets rows touch by one pixel line; side by side they must not touch at all.
      const QRect overlap = controls[i]->geometry() & controls[j]->geometry();
      EXPECT_LE(overlap.height(), 1) << controls[i]->objectName().toStdString() << " and "
                                     << controls[j]->objectName().toStdString();
    }
  }
}

// Walks Qt's focus chain, which is a ring through the window's widgets, and keeps those that Tab
// can reach. Starting at zakres makes the order comparable although a ring has no first element.
TEST_F(FormTest, TabOrderRunsFromZakresToHelp) {
  ui::Tform1& w = Open();
  const QWidget* expected[] = {
      ui().zakres,  ui().Button1,  ui().Button2,    ui().Button3, ui().Button4,
      ui().dlug,    ui().czest,    ui().Chart1,     ui().Button5, ui().Button7,
      ui().Button8, ui().poz,      ui().ScrollBar1, ui().zbpoz,   ui().hard,
      ui().zbhard,  ui().kan_b,    ui().CheckBox1,  ui().x100,    ui().CheckBox2,
      ui().Button9, ui().Button10, ui().Button6,    ui().Edit1,   ui().Button11};
  std::vector<const QWidget*> chain;
  QWidget* at = ui().zakres;
  do {
    // Labels and other widgets without tab focus are also links in the chain and must be skipped,
    // or the comparison would shift.
    if (at->focusPolicy() & Qt::TabFocus) chain.push_back(at);
    at = at->nextInFocusChain();
  } while (at != ui().zakres && chain.size() < 40);
  // A fatal check, because the loop below indexes the 25 expected entries by the chain's length.
  // The limit of 40 in the walk keeps a chain that grows too long from running on.
  ASSERT_EQ(chain.size(), std::size(expected));
  for (std::size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(chain[i], expected[i]) << i << " " << chain[i]->objectName().toStdString();
  }
  (void)w;
}

// The locator runs the finder while the window is still being constructed, so a launcher that
// looks at the window at that moment can tell whether Timer2 was started earlier.
TEST_F(FormTest, Timer2RunsBeforeTheStartUp) {
  struct Probe : card::FinderLauncher {
    std::function<void()> check;
    void RunFinder() override { check(); }
  } probe;
  bool timer2Running = false;
  // The window is not reachable before its constructor returns; find it among the windows.
  probe.check = [&] {
    // The cast succeeds only once construction has reached the Tform1 level. If the finder were
    // not run, or no window were found, the flag would stay false and the test would fail.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* form1 = qobject_cast<ui::Tform1*>(widget))
        timer2Running = form1->Timer2().isActive();
    }
  };
  // The probe writes no address itself, so the file must be in place beforehand. 768 is decimal
  // for 0x300.
  dir.Write("bar.txt", "768");
  card::FinderLocator probingLocator(ports, probe, dir / "bar.txt");
  ui::Tform1 w(ports, probingLocator, dialogs);
  EXPECT_TRUE(timer2Running);
}

// Ties a check box, by object name, to the bit of the control word it toggles.
struct CheckBoxCase {
  const char* name;
  std::uint32_t bit;
};

class CheckBoxEditTest : public FormTest, public testing::WithParamInterface<CheckBoxCase> {};

// Clicks once and presses Space once, so each case tests both directions. Seven boxes start clear
// and zakres starts set: its click gives 7F0074 and Space brings back 7F8074.
TEST_P(CheckBoxEditTest, ClickTogglesItsBitAndShowsKonfig) {
  ui::Tform1& w = Open();
  w.show();
  auto* box = w.findChild<QCheckBox*>(GetParam().name);
  ASSERT_NE(box, nullptr);
  const std::uint32_t before = w.state().konfig;
  // Aimed at the indicator near the left edge. A check box reacts only over its indicator and
  // caption, so the centre of a wide rectangle could miss.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  // XOR fits boxes that start set as well as those that start clear.
  EXPECT_EQ(w.state().konfig, before ^ GetParam().bit);
  EXPECT_EQ(ui().Label1->text(), QString::asprintf("%06X", before ^ GetParam().bit));
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(w.state().konfig, before);
  EXPECT_EQ(ui().Label1->text(), "7F8074");
  EXPECT_EQ(Commands().size(), 1u);  // editing sends nothing
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CheckBoxEditTest,
    testing::Values(CheckBoxCase{"zakres", 1u << 15}, CheckBoxCase{"CheckBox2", 1u << 7},
                    CheckBoxCase{"hard", 1u << 8}, CheckBoxCase{"zbhard", 1u << 9},
                    CheckBoxCase{"poz", 1u << 10}, CheckBoxCase{"zbpoz", 1u << 11},
                    CheckBoxCase{"kan_b", 1u << 12}, CheckBoxCase{"CheckBox1", 1u << 14}));

// poz is bit 10, worth 0x400, so 8074 becomes 8474.
TEST_F(FormTest, LevelTriggerBoxChangesFourthDigit) {
  ui::Tform1& w = Open();
  w.show();
  QTest::mouseClick(ui().poz, Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_EQ(ui().Label1->text(), "7F8474");
}

// Label1 still showing its layout text proves that no edit handler ran, which an unchanged control
// word alone would not.
TEST_F(FormTest, X100CannotBeClicked) {
  ui::Tform1& w = Open();
  w.show();
  QTest::mouseClick(ui().x100, Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_FALSE(ui().x100->isChecked());
  EXPECT_EQ(w.state().konfig, kStart);
  EXPECT_EQ(ui().Label1->text(), "Label1");
}

// One key press on a scroll bar from its start position, with the state expected after it.
struct ScrollCase {
  const char* bar;
  Qt::Key key;
  int position;
  std::uint32_t konfig;
  const char* label;  // the tied label's object name, if any
  const char* labelText;
  // The highest sample index, expected in the cases that do not touch dlug as well: an edit of
  // another bar must leave it at 511.
  int lastIndex;
};

class ScrollBarEditTest : public FormTest, public testing::WithParamInterface<ScrollCase> {};

// Each case starts from a new window with ScrollBar1 at 127, czest at 7 and dlug at 1. For example
// czest with Left goes to 6, so 0x70 becomes 0x60 and the word 0x007F8064; dlug with End goes to
// 3, so 0x04 becomes 0x0C and the word 0x007F807C.
TEST_P(ScrollBarEditTest, KeyMovesBarAndEditsKonfigAndLabels) {
  ui::Tform1& w = Open();
  w.show();
  auto* bar = w.findChild<QScrollBar*>(GetParam().bar);
  // The key goes to the bar that has focus, as it would for the operator.
  bar->setFocus();
  QTest::keyClick(bar, GetParam().key);
  EXPECT_EQ(bar->value(), GetParam().position);
  EXPECT_EQ(w.state().konfig, GetParam().konfig);
  EXPECT_EQ(ui().Label1->text(), QString::asprintf("%06X", GetParam().konfig));
  // The ScrollBar1 cases have no tied label and pass null.
  if (GetParam().label) {
    EXPECT_EQ(w.findChild<QLabel*>(GetParam().label)->text(), GetParam().labelText);
  }
  // dlug at 2 and 3 both give 32767, and 0 gives 511 although its label reads 256B: LastIndex
  // follows the number of samples shown, not the length on Label11.
  EXPECT_EQ(w.state().LastIndex, GetParam().lastIndex);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, ScrollBarEditTest,
    testing::Values(
        ScrollCase{"ScrollBar1", Qt::Key_End, 252, 0x00FC8074, nullptr, "", 511},
        ScrollCase{"ScrollBar1", Qt::Key_Home, 3, 0x00038074, nullptr, "", 511},
        ScrollCase{"ScrollBar1", Qt::Key_Right, 128, 0x00808074, nullptr, "", 511},
        ScrollCase{"czest", Qt::Key_Home, 0, 0x007F8004, "Label7", "50MHz", 511},
        ScrollCase{"czest", Qt::Key_Left, 6, 0x007F8064, "Label7", "50kHz", 511},
        ScrollCase{"dlug", Qt::Key_End, 3, 0x007F807C, "Label11", "32kB", 32767},
        ScrollCase{"dlug", Qt::Key_Home, 0, 0x007F8070, "Label11", "256B", 511},
        ScrollCase{"dlug", Qt::Key_Right, 2, 0x007F8078, "Label8", "Pokazujemy 32k probek", 32767},
        ScrollCase{"dlug", Qt::Key_Down, 2, 0x007F8078, "Label11", "28kB", 32767},
        ScrollCase{"dlug", Qt::Key_Left, 0, 0x007F8070, "Label8", "Pokazujemy 512 probek", 511},
        ScrollCase{"dlug", Qt::Key_Up, 0, 0x007F8070, "Label11", "256B", 511},
        ScrollCase{"czest", Qt::Key_PageUp, 6, 0x007F8064, "Label7", "50kHz", 511},
        ScrollCase{"ScrollBar1", Qt::Key_Left, 126, 0x007E8074, nullptr, "", 511},
        ScrollCase{"ScrollBar1", Qt::Key_PageDown, 128, 0x00808074, nullptr, "", 511}));

// A click beside the thumb must step by one, the same as an arrow, so the page step has to be 1.
// czest goes 7, 6, 5 and dlug 1, 2.
TEST_F(FormTest, ScrollBarMovesByOneForArrowAndForClickBesideTheThumb) {
  ui::Tform1& w = Open();
  w.show();
  QScrollBar* bar = ui().czest;
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, bar->height() / 2));  // left arrow
  EXPECT_EQ(bar->value(), 6);
  // At 6 of 7 the thumb is near the right end, so x = 20 lies past the arrow and left of the
  // thumb.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(20, bar->height() / 2));  // beside the thumb
  EXPECT_EQ(bar->value(), 5);
  EXPECT_EQ(ui().Label7->text(), "500kHz");
  bar = ui().dlug;
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
  EXPECT_EQ(bar->value(), 2);
  EXPECT_EQ(w.state().LastIndex, 32767);
  EXPECT_EQ(ui().Label11->text(), "28kB");
  // Both edits are held together: czest 5 gives 0x50 and dlug 2 gives 0x08, so the low byte is
  // 0x58.
  EXPECT_EQ(w.state().konfig, 0x007F8058u);
}

// The buttons add 1, 3, 2 and 0 to the control word without changing it. The leading kStart comes
// from start up, the last from Button4.
TEST_F(FormTest, CommandButtonsSendTheirCodes) {
  ui::Tform1& w = Open();
  w.show();
  for (QPushButton* button : {ui().Button1, ui().Button2, ui().Button3, ui().Button4}) {
    QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_EQ(Commands(),
            (std::vector<std::uint32_t>{kStart, kStart + 1, kStart + 3, kStart + 2, kStart}));
}

// One START must lead to a whole cycle and then to another without a further click, until STOP.
TEST_F(FormTest, FullCycleReadsAndPlotsThenRepeats) {
  ui::Tform1& w = Open();
  w.show();
  RunCardClock();
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  EXPECT_TRUE(w.Timer1().isActive());
  // The status monitor gives way to the cycle while running and comes back on STOP.
  EXPECT_FALSE(w.Timer2().isActive());
  EXPECT_FALSE(w.Timer3().isActive());
  // A record of 512 samples costs 513 memory reads, one more than it holds. The same holds for the
  // longer records below: 1025 for 1024 and 32769 for 32768.
  QTRY_COMPARE_WITH_TIMEOUT(MemoryReads(), std::size_t{513}, 5000);
  // With no trigger box set the cycle sends command 3 at once; with one set it sends command 1 and
  // waits.
  EXPECT_EQ(Commands(), (std::vector<std::uint32_t>{kStart, kStart + 3}));
  EXPECT_EQ(ui().Chart1->Series(0)->dataCount(), 512);
  EXPECT_EQ(ui().Chart1->Series(1)->dataCount(), 512);
  EXPECT_TRUE(w.Timer1().isActive());
  // The record is the simulated card's signals, 512 ms of them at 1 kHz in the wide range,
  // wherever their phase fell: the 10 Hz sine reaches both its peaks (a sample lies within
  // 0.8 counts of each) inside its amplitude and noise, and crosses zero upwards 5 or 6 times;
  // the 4 Hz square sits on its two levels and rises 2 or 3 times.
  using Inputs = card::SimulatedInputs;
  const int sine = static_cast<int>(Inputs::kSineAmplitude);
  const int square = static_cast<int>(Inputs::kSquareAmplitude);
  // The next cycle needs the event loop, which does not turn between here and the following wait,
  // so the record cannot change while it is examined.
  const std::span<const std::int32_t> inp1(w.state().Inp1.data(), 512);
  const std::span<const std::int32_t> inp2(w.state().Inp2.data(), 512);
  const auto [low, high] = std::minmax_element(inp1.begin(), inp1.end());
  EXPECT_GE(*low, -sine - Inputs::kNoise);
  // The extra 1 covers a sample that falls beside the peak instead of on it.
  EXPECT_LE(*low, -sine + Inputs::kNoise + 1);
  EXPECT_GE(*high, sine - Inputs::kNoise - 1);
  EXPECT_LE(*high, sine + Inputs::kNoise);
  const int sineRises = RisingCrossings(inp1, 100);
  EXPECT_TRUE(sineRises == 5 || sineRises == 6) << sineRises;
  // The inner abs folds both levels onto the amplitude, so a single bound checks the upper and
  // lower level.
  for (const std::int32_t v : inp2) EXPECT_LE(std::abs(std::abs(v) - square), Inputs::kNoise) << v;
  const int squareRises = RisingCrossings(inp2, 100);
  EXPECT_TRUE(squareRises == 2 || squareRises == 3) << squareRises;
  // The count runs from the start of the test, so a total of 1026 means that a second full record
  // was read.
  QTRY_COMPARE_WITH_TIMEOUT(MemoryReads(), std::size_t{2 * 513}, 5000);  // and again
  QTest::mouseClick(ui().Button8, Qt::LeftButton);
  EXPECT_FALSE(w.Timer1().isActive());
  EXPECT_TRUE(w.Timer2().isActive());
  EXPECT_EQ(Commands().back(), kStart);
}

// A saved file combines two sources: the samples come from the last record, the rate and length
// from the controls at the moment of saving. Moving a bar after STOP therefore changes the file
// without a new measurement.
TEST_F(FormTest, SaveWritesTheLastRecordWithThePresentRateAndLength) {
  ui::Tform1& w = Open();
  w.show();
  RunCardClock();
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(MemoryReads(), std::size_t{513}, 5000);
  // STOP before saving, so that no later cycle replaces the samples compared with the file.
  QTest::mouseClick(ui().Button8, Qt::LeftButton);
  ui().czest->setFocus();
  QTest::keyClick(ui().czest, Qt::Key_Home);  // moved after the record: 50MHz
  ui().Edit1->setText(QString::fromStdString((dir / "w.txt").string()));
  QTest::mouseClick(ui().Button6, Qt::LeftButton);
  std::string text = testing_support::ReadAll(dir / "w.txt");
  // Nine header lines and 512 sample lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 521);
  EXPECT_NE(text.find("\r\nCzestotliwosc probkowania - 50MHz\r\n"), std::string::npos);
  // A sample line holds the index and both channels, separated by nine spaces and ended by CR LF.
  // The leading line end ties the match to the start of a line.
  const std::string firstSample = "\r\n0         " + std::to_string(w.state().Inp1[0]) +
                                  "         " + std::to_string(w.state().Inp2[0]) + "\r\n";
  EXPECT_NE(text.find(firstSample), std::string::npos);
  EXPECT_NE(w.state().Inp1[0], 0);  // the simulated signal, not the zeros of the start

  ui().dlug->setFocus();
  QTest::keyClick(ui().dlug, Qt::Key_End);  // LastIndex 32767 without a new record
  QTest::mouseClick(ui().Button6, Qt::LeftButton);
  text = testing_support::ReadAll(dir / "w.txt");
  // The exact count also shows that the second save replaced the file instead of appending to it.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9 + 32768);
  // Only indexes 0 to 511 were ever recorded, so the tail of the longer file comes from the
  // untouched zeros of the arrays.
  EXPECT_TRUE(text.ends_with("\r\n32767         0         0\r\n"));
  EXPECT_TRUE(dialogs.errors.empty());
}

// The operator's round trip: a record saved, played back through the simulated card, recorded
// with the same length and saved again gives the same sample lines.
std::string SampleLines(const std::string& text) {
  std::size_t at = 0;
  // Each step moves past one CR LF, so nine steps end at the first sample line. The text must
  // contain at least nine line ends.
  for (int line = 0; line < 9; ++line) at = text.find("\r\n", at) + 2;
  return text.substr(at);
}

// Compares only the sample lines of both files. The second window has its own card, clock and
// ports, so nothing but the first file carries data across.
TEST_F(FormTest, ARecordPlayedBackSavesTheSameSampleLines) {
  ui::Tform1& w = Open();
  w.show();
  RunCardClock();
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(MemoryReads(), std::size_t{513}, 5000);
  QTest::mouseClick(ui().Button8, Qt::LeftButton);
  ui().Edit1->setText(QString::fromStdString((dir / "first.txt").string()));
  QTest::mouseClick(ui().Button6, Qt::LeftButton);
  // The first window goes before the second is built, as both use the same dialogs and the same
  // address file.
  form.reset();
  StopCardClock();

  results::ReadRecord saved = results::ReadSavedRecord(dir / "first.txt");
  // Fatal, because the record is dereferenced below to feed the played card.
  ASSERT_TRUE(saved.record) << saved.problem.what;
  card::ManualClock playClock;
  card::SimulatedCard played(playClock, 0x300,
                             std::make_unique<card::PlayedInputs>(saved.record->samples));
  testing_support::RecordingPorts playedPorts(played);
  testing_support::FakeFinder playFinder(dir, "$0300\r\n");
  card::FinderLocator playLocator(playedPorts, playFinder, dir / "bar.txt");
  ui::Tform1 replay(playedPorts, playLocator, dialogs);
  replay.show();
  QTimer ticker;
  // Each 5 ms tick advances the card by 100 ms, so 512 samples at 1 kHz, 512 ms of card time, take
  // six ticks.
  QObject::connect(&ticker, &QTimer::timeout,
                   [&] { playClock.Advance(std::chrono::milliseconds(100)); });
  ticker.start(5);
  QTest::mouseClick(replay.controls().Button7, Qt::LeftButton);
  // At least, not exactly: a further cycle may already have begun reading when the condition is
  // polled.
  QTRY_VERIFY_WITH_TIMEOUT(playedPorts.CountReads(0x308) >= 513, 5000);
  QTest::mouseClick(replay.controls().Button8, Qt::LeftButton);
  ticker.stop();
  replay.controls().Edit1->setText(QString::fromStdString((dir / "second.txt").string()));
  QTest::mouseClick(replay.controls().Button6, Qt::LeftButton);

  const std::string first = testing_support::ReadAll(dir / "first.txt");
  const std::string second = testing_support::ReadAll(dir / "second.txt");
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 521);
  EXPECT_EQ(SampleLines(second), SampleLines(first));
  // Shows that the files do contain samples, so that the equality above is not one of two empty
  // tails.
  EXPECT_NE(first.find("\r\n100         "), std::string::npos);
  EXPECT_TRUE(dialogs.errors.empty());
}

// The two failures give different texts: an empty name fails with the I/O error, a missing
// directory with the invalid file name. The window survives the first and can try again.
TEST_F(FormTest, SaveFailureShowsTheRuntimeMessage) {
  Open().show();
  ui().Edit1->clear();
  QTest::mouseClick(ui().Button6, Qt::LeftButton);
  ui().Edit1->setText(QString::fromStdString((dir / "none" / "w.txt").string()));
  QTest::mouseClick(ui().Button6, Qt::LeftButton);
  EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"I/O error 105", "Invalid filename"}));
}

// A full record of 32768 samples spans 32.768 s of card time at 1 kHz, hence the 2000 given to the
// clock and the longer timeout.
TEST_F(FormTest, LongRecordAfterLengthMovedToThree) {
  ui::Tform1& w = Open();
  w.show();
  ui().dlug->setFocus();
  QTest::keyClick(ui().dlug, Qt::Key_End);
  RunCardClock(2000);
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(MemoryReads(), std::size_t{32769}, 10000);
  EXPECT_EQ(ui().Chart1->Series(0)->dataCount(), 32768);
  QTest::mouseClick(ui().Button8, Qt::LeftButton);
}

TEST_F(FormTest, LevelOrExternalBoxArmsTheCard) {
  ui::Tform1& w = Open();
  w.show();
  QTest::mouseClick(ui().hard, Qt::LeftButton, {}, QPoint(6, 8));
  RunCardClock();
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(MemoryReads(), std::size_t{513}, 5000);
  // hard adds 0x100 and the arming command 1, so the cycle's first word is 0x007F8175. The record
  // still completes, which shows that the trigger came.
  EXPECT_EQ(Commands()[1], kStart + 0x100 + 1);
  QTest::mouseClick(ui().Button8, Qt::LeftButton);
}

// A card armed for a level it never reaches waits for ever, until "LET'S GO".
class EndlessWaitTest : public FormTest {
 protected:
  // Leaves the card's clock running and nothing sent beyond the start word, since edits send
  // nothing. Callers schedule their actions first and then click START.
  ui::Tform1& OpenArmedForever() {
    ui::Tform1& w = Open();
    w.show();
    QTest::mouseClick(ui().poz, Qt::LeftButton, {}, QPoint(6, 8));
    ui().ScrollBar1->setFocus();
    QTest::keyClick(ui().ScrollBar1, Qt::Key_End);  // level 252: above the signal
    RunCardClock();
    return w;
  }
  // Level 252 is 0xFC in bits 16 to 23 and poz adds 0x400; rate, length and zakres keep their
  // start values.
  static constexpr std::uint32_t kArmedForever = 0x00FC8474;
};

// START only starts Timer1, so the cycle begins about 500 ms later and 900 ms falls inside its
// wait. The wait must keep processing events, or the click on STOP would never arrive.
TEST_F(EndlessWaitTest, StopDuringTheWaitEndsTheCycle) {
  ui::Tform1& w = OpenArmedForever();
  QString stateDuringWait;
  Soon(900, [&] {
    stateDuringWait = ui().Label4->text();
    QTest::mouseClick(ui().Button8, Qt::LeftButton);
  });
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(w.Timer2().isActive(), 5000);
  // Timer2 is off while running, so it is the cycle itself that shows the armed state 1.
  EXPECT_EQ(stateDuringWait, "1");
  EXPECT_EQ(Commands(), (std::vector<std::uint32_t>{kStart, kArmedForever + 1, kArmedForever}));
  // Longer than Timer1's 500 ms, so a timer left running would have started another cycle by now.
  QTest::qWait(700);
  EXPECT_FALSE(w.Timer1().isActive());
  EXPECT_EQ(MemoryReads(), 0u);
  EXPECT_EQ(Commands().size(), 3u);  // no further cycle
}

// The second START, at 700 ms, starts Timer1 again from inside the first wait, so a second cycle
// begins at about 1200 ms, nested in the first. One LET'S GO then ends both waits, and each cycle
// reads its own record.
TEST_F(EndlessWaitTest, StartDuringTheWaitNestsASecondCycle) {
  ui::Tform1& w = OpenArmedForever();
  std::vector<std::uint32_t> commandsBeforeGo;
  Soon(700, [&] { QTest::mouseClick(ui().Button7, Qt::LeftButton); });  // inside cycle 1
  Soon(1500, [&] {                                                      // inside cycle 2
    // Copied before the button is clicked, since the log keeps growing afterwards.
    commandsBeforeGo = Commands();
    QTest::mouseClick(ui().Button3, Qt::LeftButton);
  });
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(MemoryReads(), std::size_t{2 * 513}, 5000);  // both cycles read
  EXPECT_EQ(commandsBeforeGo,
            (std::vector<std::uint32_t>{kStart, kArmedForever + 1, kArmedForever + 1}));
  EXPECT_EQ(Commands()[3], kArmedForever + 2);
  Soon(100, [&] { QTest::mouseClick(ui().Button8, Qt::LeftButton); });
  QTRY_VERIFY_WITH_TIMEOUT(!w.Timer1().isActive() && w.Timer2().isActive(), 5000);
}

// The length is taken when the record is read, not when the card is armed, so an edit during the
// wait counts for the record under way.
TEST_F(EndlessWaitTest, LengthChangeDuringTheWaitSetsThisRecordsLength) {
  ui::Tform1& w = OpenArmedForever();
  Soon(700, [&] {
    ui().dlug->setFocus();
    QTest::keyClick(ui().dlug, Qt::Key_Home);   // 512 samples kept, LastIndex 511
    // Reaching position 1 by an edit gives LastIndex 1023, while start up leaves 511 at the same
    // position. The length bits end as they began, so the word sent next differs from the armed
    // one only in its command.
    QTest::keyClick(ui().dlug, Qt::Key_Right);  // LastIndex 1023
    QTest::mouseClick(ui().Button3, Qt::LeftButton);
  });
  // The next cycle waits for ever again; STOP ends it.
  Soon(1500, [&] { QTest::mouseClick(ui().Button8, Qt::LeftButton); });
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(w.Timer2().isActive(), 5000);
  // One record of 1024 samples. The cycle that follows is stopped in its wait and adds no reads.
  EXPECT_EQ(MemoryReads(), 1025u);
  EXPECT_EQ(ui().Chart1->Series(0)->dataCount(), 1024);
  ASSERT_GE(Commands().size(), 3u);
  EXPECT_EQ(Commands()[1], kArmedForever + 1);  // the edit went with the next command only
  EXPECT_EQ(Commands()[2], kArmedForever + 2);
}

// The wait lets other timers and buttons work: the live readout ticks and a memory preview runs to
// its end without ending the cycle.
TEST_F(EndlessWaitTest, MonitorsAndMemoryPreviewRunInsideTheWait) {
  ui::Tform1& w = OpenArmedForever();
  std::size_t statusWordReads = 0, liveReads = 0, previewReads = 0;
  Soon(700, [&] {
    QTest::mouseClick(ui().Button9, Qt::LeftButton);  // "Cyfry START " while running
    QTest::mouseClick(ui().Button5, Qt::LeftButton);  // "Pokaz pamiec"
    previewReads = MemoryReads();
  });
  Soon(1600, [&] {
    // Counted before STOP, because STOP switches Timer2 on again and its status reads would then
    // enter the log.
    for (const auto& access : ports.log) {
      statusWordReads += access.kind == PortAccess::In16;
      liveReads += access.port == 0x30C;
    }
    QTest::mouseClick(ui().Button8, Qt::LeftButton);
  });
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(w.Timer2().isActive(), 5000);
  EXPECT_EQ(previewReads, 513u);
  // Timer3 ticks every 300 ms and has about 900 ms here; two ticks leave room for a slow machine.
  EXPECT_GE(liveReads, 2u);
  EXPECT_EQ(statusWordReads, 0u);      // Timer2 is off while running
  EXPECT_TRUE(w.Timer3().isActive());  // STOP leaves the live readout alone
  EXPECT_NE(ui().Label5->text(), "0");
}

// Closing must end the wait as STOP does, or the handler would go on looping for a window no
// longer on screen.
TEST_F(EndlessWaitTest, ClosingTheWindowEndsTheWait) {
  ui::Tform1& w = OpenArmedForever();
  bool closedInsideWait = false;
  Soon(800, [&] { closedInsideWait = w.close(); });
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(closedInsideWait, 5000);
  // Gives the interrupted wait time to return before the state is checked.
  QTest::qWait(50);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Timer1().isActive());
  EXPECT_EQ(MemoryReads(), 0u);
  const auto commands = Commands().size();
  // Again longer than Timer1's interval, so a cycle started after closing would show as a new
  // command.
  QTest::qWait(700);
  EXPECT_EQ(Commands().size(), commands);
  EXPECT_TRUE(dialogs.errors.empty());
}

// The preview always takes 512 samples, even with dlug at its longest, and sends no command.
// LastIndex stays at 32767, so a later save still uses the chosen length.
TEST_F(FormTest, MemoryPreviewPlots512WithoutChangingLastIndex) {
  ui::Tform1& w = Open();
  w.show();
  ui().dlug->setFocus();
  QTest::keyClick(ui().dlug, Qt::Key_End);
  QTest::mouseClick(ui().Button5, Qt::LeftButton);
  EXPECT_EQ(MemoryReads(), 513u);
  EXPECT_EQ(Commands().size(), 1u);
  EXPECT_EQ(w.state().LastIndex, 32767);
  EXPECT_EQ(ui().Chart1->Series(0)->dataCount(), 512);
  // The 513th read leaves nothing behind the 512 samples.
  EXPECT_EQ(w.state().Inp1[512], 0);
}

// The card's clock is not run here, so the capture begun by Button2 does not finish and state 2
// lasts until Timer2 shows it.
TEST_F(FormTest, StatusMonitorShowsStateBits) {
  ui::Tform1& w = Open();
  w.show();
  QTest::mouseClick(ui().Button2, Qt::LeftButton);  // capturing: state 2
  QTRY_COMPARE_WITH_TIMEOUT(ui().Label4->text(), QString("2"), 2000);
  EXPECT_GE(ports.CountReads(0x300), 1u);
}

// Uses ports with fixed answers instead of the simulated card. The halves of 0x0FFF0000 are 4095
// and 0, the ends of a 12-bit range, and the labels must show the matching ends, -2047 and 2048.
TEST_F(FormTest, LiveReadoutShowsDecodedConverters) {
  testing_support::RecordingPorts scripted;
  scripted.fallback[0x300] = 0x90;
  scripted.fallback[0x30C] = 0x0FFF0000;
  finder = std::make_unique<testing_support::FakeFinder>(dir, "768");
  card::FinderLocator scriptedLocator(scripted, *finder, dir / "bar.txt");
  // A window outside the fixture, so its controls are reached through it and not through ui().
  ui::Tform1 w(scripted, scriptedLocator, dialogs);
  w.show();
  QTest::mouseClick(w.controls().Button9, Qt::LeftButton);
  EXPECT_TRUE(w.Timer3().isActive());
  QTRY_COMPARE_WITH_TIMEOUT(w.controls().Label5->text(), QString("-2047"), 2000);
  EXPECT_EQ(w.controls().Label6->text(), "2048");
  QTest::mouseClick(w.controls().Button10, Qt::LeftButton);
  EXPECT_FALSE(w.Timer3().isActive());
}

// Clicking the start button again must not restart the count, or repeated clicks could hold the
// readout back.
TEST_F(FormTest, SwitchingOnARunningTimerKeepsItsInterval) {
  ui::Tform1& w = Open();
  w.show();
  QTest::mouseClick(ui().Button9, Qt::LeftButton);
  QTest::qWait(150);
  QTest::mouseClick(ui().Button9, Qt::LeftButton);
  // About 150 ms of the 300 should be left; a restarted timer would show nearly 300.
  EXPECT_LT(w.Timer3().remainingTime(), 200);
}

// An exception thrown by a port access must end up in one message box and stop Timer1, or the same
// error would come back with each cycle.
TEST_F(FormTest, ErrorInsideACycleShowsOneBoxAndStopsTheLoop) {
  ui::Tform1& w = Open();
  w.show();
  ports.onAccess = [] { throw errors::RuntimeError(errors::kPrivilegedInstruction); };
  QTest::mouseClick(ui().Button7, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(dialogs.errors.size(), std::size_t{1}, 3000);
  EXPECT_EQ(dialogs.errors[0], "Privileged instruction");
  EXPECT_FALSE(w.Timer1().isActive());
  // Spans two Timer1 intervals and more than two of Timer2, so a second box from either timer
  // would be seen.
  QTest::qWait(1100);
  EXPECT_EQ(dialogs.errors.size(), 1u);
}

// Each monitor switches off only itself: Timer2 fails first without a click, and Timer3 can still
// be started and fails in its turn.
TEST_F(FormTest, ErrorInsideAMonitorSwitchesItsTimerOff) {
  ui::Tform1& w = Open();
  w.show();
  ports.onAccess = [] { throw errors::RuntimeError(errors::kPrivilegedInstruction); };
  QTRY_COMPARE_WITH_TIMEOUT(dialogs.errors.size(), std::size_t{1}, 3000);
  EXPECT_FALSE(w.Timer2().isActive());
  QTest::mouseClick(ui().Button9, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(dialogs.errors.size(), std::size_t{2}, 3000);
  EXPECT_FALSE(w.Timer3().isActive());
  // Long enough for two ticks of Timer2 and three of Timer3.
  QTest::qWait(900);
  EXPECT_EQ(dialogs.errors.size(), 2u);
}

TEST_F(FormTest, HelpButtonAsksForHelp) {
  ui::Tform1& w = Open();
  w.show();
  QTest::mouseClick(ui().Button11, Qt::LeftButton);
  EXPECT_EQ(dialogs.helps, 1);
}

// Enter presses the focused push button once per key press, as Space does; every other
// control keeps its keys: Enter neither toggles a check box nor does anything in the file name.
struct KeyCase {
  const char* control;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int repeats;  // auto-repeated presses while the key is held
  int presses;  // clicks the control sees
};

class EnterKeyTest : public FormTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(EnterKeyTest, PressesTheFocusedButtonOnce) {
  const KeyCase& c = GetParam();
  ui::Tform1& w = Open();
  w.show();
  // The name is set in each case, so that a save triggered by Enter in the wrong control would
  // leave this file behind.
  ui().Edit1->setText(QString::fromStdString((dir / "w.txt").string()));
  int clicks = 0;
  // Counts clicks on any button of the window, not just the focused one, so a key that reaches a
  // default button is noticed too.
  for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
  }
  auto* control = w.findChild<QWidget*>(c.control);
  ASSERT_NE(control, nullptr);
  control->setFocus();
  const auto* box = qobject_cast<QCheckBox*>(control);
  const bool checkedBefore = box && box->isChecked();
  const std::size_t commandsBefore = Commands().size();

  QTest::keyPress(control, c.key, c.modifiers);
  for (int i = 0; i < c.repeats; ++i) {
    // The last argument marks the event as auto-repeat, which is how a held key reaches the
    // control between its press and its release.
    QKeyEvent held(QEvent::KeyPress, c.key, c.modifiers, QString(), true);
    QApplication::sendEvent(control, &held);
  }
  QTest::keyRelease(control, c.key, c.modifiers);

  EXPECT_EQ(clicks, c.presses);
  const std::string_view name = c.control;
  if (box) {
    // Works as exclusive or: one press flips the box, none leaves it as it was.
    EXPECT_EQ(box->isChecked(), checkedBefore != (c.presses == 1));
  } else if (name == "Button1") {
    ASSERT_EQ(Commands().size(), commandsBefore + 1);
    EXPECT_EQ(Commands().back(), w.state().konfig + 1);  // START DO ARM
  } else if (name == "Button6") {
    EXPECT_TRUE(std::filesystem::exists(dir / "w.txt"));
  } else if (name == "Button7") {
    EXPECT_TRUE(w.Timer1().isActive());
  } else if (name == "Button11") {
    EXPECT_EQ(dialogs.helps, 1);
  } else if (name == "Edit1") {
    EXPECT_EQ(Commands().size(), commandsBefore);
    EXPECT_FALSE(std::filesystem::exists(dir / "w.txt"));
    EXPECT_EQ(ui().Edit1->text().toStdString(), (dir / "w.txt").string());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, EnterKeyTest,
    testing::Values(KeyCase{"Button1", Qt::Key_Return, Qt::NoModifier, 0, 1},
                    KeyCase{"Button1", Qt::Key_Enter, Qt::KeypadModifier, 0, 1},
                    KeyCase{"Button1", Qt::Key_Space, Qt::NoModifier, 0, 1},
                    KeyCase{"Button1", Qt::Key_Return, Qt::NoModifier, 3, 1},
                    KeyCase{"Button6", Qt::Key_Return, Qt::NoModifier, 0, 1},
                    KeyCase{"Button7", Qt::Key_Enter, Qt::KeypadModifier, 0, 1},
                    KeyCase{"Button11", Qt::Key_Return, Qt::NoModifier, 0, 1},
                    KeyCase{"zakres", Qt::Key_Return, Qt::NoModifier, 0, 0},
                    KeyCase{"zakres", Qt::Key_Space, Qt::NoModifier, 0, 1},
                    KeyCase{"Edit1", Qt::Key_Return, Qt::NoModifier, 0, 0},
                    KeyCase{"Edit1", Qt::Key_Enter, Qt::KeypadModifier, 0, 0}),
    [](const auto& info) {
      // The index keeps the names unique, since Button1, zakres and Edit1 occur in several cases.
      return std::string(info.param.control) + "_" + std::to_string(info.index);
    });

// Content of the address file, or none for no file, with the message and card base it must lead
// to.
struct StartFailure {
  std::optional<std::string> bar;
  const char* message;
  card::Port cardBase;
};

class StartFailureTest : public FormTest, public testing::WithParamInterface<StartFailure> {};

// A failed start is reported during construction and leaves the window usable but untouched: the
// layout's title, zero state and no word sent to a card whose address is unknown.
TEST_P(StartFailureTest, ErrorBeforeTheWindowShowsAndLeavesForm1) {
  ui::Tform1& w = Open(GetParam().bar);
  ASSERT_EQ(dialogs.errors, std::vector<std::string>{GetParam().message});  // before show()
  EXPECT_EQ(w.windowTitle(), "form1");
  EXPECT_EQ(w.state().CardBase, GetParam().cardBase);
  EXPECT_EQ(w.state().konfig, 0u);
  EXPECT_EQ(w.state().LastIndex, 0u);
  EXPECT_TRUE(ports.Writes().empty());
  w.show();
  EXPECT_TRUE(w.isVisible());
}

// In the case of "768 \r\n" the message keeps the trailing space but not the line end: only the
// line end is cut off before the number is read.
INSTANTIATE_TEST_SUITE_P(Failures, StartFailureTest,
                         testing::Values(StartFailure{std::nullopt, "File not found", 0},
                                         StartFailure{"768 \r\n",
                                                      "'768 ' is not a valid integer value", 0},
                                         StartFailure{"", "'' is not a valid integer value", 0}));

// The file gives 0x300 while the card sits at 0x320. This is no error: the start word is still
// sent and only the caption tells the operator.
TEST_F(FormTest, NoCardAnswersGivesNoCardCaption) {
  card::SimulatedCard elsewhere(clock, 0x320);
  ports.inner = &elsewhere;
  ui::Tform1& w = Open("768");
  EXPECT_EQ(w.windowTitle(), "  Brak karty w systemie");
  EXPECT_EQ(Commands(), std::vector<std::uint32_t>{kStart});
}

// What a box shows once open: its title, the text of its visible labels, the icon it shows (a
// null image: none), and its visible buttons' captions.
struct SeenBox {
  QString title;
  QStringList texts;
  QImage icon;
  QStringList buttons;
};

SeenBox Seen(QMessageBox& box) {
  // Shown first, because a child of a box not yet shown counts as invisible and would be skipped.
  // show() does not block as exec() would.
  box.show();
  SeenBox seen{box.windowTitle(), {}, {}, {}};
  for (QLabel* label : box.findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    // The icon is itself a label with a pixmap and no text, so each label is checked for both.
    if (!label->pixmap().isNull()) seen.icon = label->pixmap().toImage();
    if (!label->text().isEmpty()) seen.texts << label->text();
  }
  for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
    // Removes the mnemonic marker, which is not part of what the operator reads.
    if (button->isVisible()) seen.buttons << button->text().remove('&');
  }
  return seen;
}

// The message goes in without a full stop and is shown with one. The icon is compared pixel by
// pixel with that of a plain critical box, so it follows the platform's style.
TEST(OperatorDialogsTest, ErrorBoxShowsTheMessageWithAPeriodAStopIconAndOk) {
  const auto box = ui::MakeErrorBox("oscyloskop", "File not found");
  const SeenBox seen = Seen(*box);
  EXPECT_EQ(seen.title, "oscyloskop");
  EXPECT_EQ(seen.texts, QStringList{"File not found."});
  EXPECT_FALSE(seen.icon.isNull());
  const QMessageBox stop(QMessageBox::Critical, "", "");
  EXPECT_EQ(seen.icon, stop.iconPixmap().toImage());  // the stop sign
  EXPECT_EQ(seen.buttons, QStringList{"OK"});
  EXPECT_EQ(box->parent(), nullptr);
}

TEST(ProgramIconTest, BuiltInForTitleAndTaskBars) {
  const QList<QSize> sizes = ui::ProgramIcon().availableSizes();
  for (const int side : {48, 128, 256}) EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
}

// The help box shows its one line and one OK, no icon; Enter and Esc both close it through OK.
TEST(OperatorDialogsTest, HelpBoxHasNoIconAndOneOkForEnterAndEsc) {
  // A new box for each key, since the key closes it and the clicked button must belong to that key
  // alone.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    const auto box = ui::MakeHelpBox("oscyloskop");
    const SeenBox seen = Seen(*box);
    EXPECT_EQ(seen.title, "oscyloskop");
    EXPECT_EQ(seen.texts, QStringList{"Otworz plik \"tryby_pracy.txt\" "});
    EXPECT_TRUE(seen.icon.isNull());
    ASSERT_EQ(seen.buttons, QStringList{"OK"});
    QTest::keyClick(box.get(), key);
    EXPECT_FALSE(box->isVisible()) << key;
    // Fatal, as the button is dereferenced next. A box closed without a button would leave this
    // null.
    ASSERT_NE(box->clickedButton(), nullptr) << key;
    EXPECT_EQ(box->clickedButton()->text().remove('&'), "OK") << key;
  }
}

}  // namespace
