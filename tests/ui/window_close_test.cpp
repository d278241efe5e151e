// Closing the main window ends the program: the Help window of the program's own goes with it,
// so no window is left to keep the process (and the card's ports) alive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "card/simulated/clock.h"
#include "card/simulated/simulated_card.h"
#include "card/startup.h"
#include "tests/support/fake_finder.h"
#include "tests/support/temp_dir.h"
#include "ui/dialogs/operator_dialogs.h"
#include "ui/main_window/tform1.h"
#include "ui_tform1.h"

namespace {

QList<QWidget*> VisibleWindows() {
  QList<QWidget*> visible;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) visible.push_back(widget);
  }
  return visible;
}

TEST(WindowCloseTest, ClosingTheMainWindowClosesHelpsOwnWindowAndLeavesNoneOpen) {
  testing_support::TempDir dir;
  dir.Write("tryby_pracy.txt", "TRYBY PRACY\n");
  card::ManualClock clock;
  card::SimulatedCard card{clock};
  testing_support::FakeFinder finder(dir, "$0300\r\n");
  card::FinderLocator locator(card, finder, dir / "bar.txt");
  // No desktop opener: Help shows the text in the program's own window.
  ui::QtOperatorDialogs dialogs("oscyloskop", {"/nonexistent/xdg-open"});
  const QString before = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(dir.path().string()));
  ui::Tform1 form(card, locator, dialogs);
  form.show();
  QPlainTextEdit* help = nullptr;
  // The program's own event loop: it must end once the main window is closed, with Help open.
  QTimer::singleShot(0, [&] {
    // The help box is modal: OK it once it shows.
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    QTest::mouseClick(form.controls().Button11, Qt::LeftButton);
    for (QWidget* widget : VisibleWindows()) {
      if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) help = text;
    }
    form.close();
  });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(3); });  // the loop did not end by itself
  const int status = QApplication::exec();
  QDir::setCurrent(before);

  ASSERT_NE(help, nullptr) << "Help did not open its own window";
  EXPECT_EQ(help->toPlainText(), "TRYBY PRACY\n");
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(help->isVisible());
  EXPECT_TRUE(VisibleWindows().isEmpty());
}

}  // namespace
