// Loaded into the real oscyloskop with LD_PRELOAD, where no X server or xdotool is at hand (the
// QEMU guest, under Qt's offscreen platform): once the window is up it plays an operator's
// session with real mouse events: START, a record on the chart, STOP, "Zapisz wyniki", and
// closes the window. What it sees goes to standard output as key=value lines; a message box
// that shows meanwhile is reported and accepted.
#include <qcustomplot.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

constexpr int kPollMs = 100;
constexpr int kStepTimeoutMs = 60'000;

void Say(const char* key, const QString& value) {
  std::printf("%s=%s\n", key, value.toLocal8Bit().constData());
  std::fflush(stdout);
}

QWidget* Window() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "form1" && widget->isVisible()) return widget;
  }
  return nullptr;
}

// Reports and accepts any message box on the screen.
void AcceptBoxes() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || !box->isVisible()) continue;
    Say("box", box->windowTitle() + ": " + box->text());
    box->accept();
  }
}

void Click(const char* buttonName) {
  auto* button = Window()->findChild<QPushButton*>(buttonName);
  QTest::mouseClick(button, Qt::LeftButton);
}

int RecordedSamples() {
  auto* chart = Window()->findChild<QCustomPlot*>("Chart1");
  return chart->graphCount() > 0 ? chart->graph(0)->dataCount() : 0;
}

// Polls `done` until it holds, then runs `next`; gives up after kStepTimeoutMs.
void WaitFor(const char* step, std::function<bool()> done, std::function<void()> next,
             int waitedMs = 0) {
  AcceptBoxes();
  if (done()) {
    next();
    return;
  }
  if (waitedMs >= kStepTimeoutMs) {
    Say("timeout", step);
    QCoreApplication::exit(3);
    return;
  }
  QTimer::singleShot(kPollMs, [=] { WaitFor(step, done, next, waitedMs + kPollMs); });
}

void Session() {
  WaitFor(
      "window", [] { return Window() != nullptr; },
      [] {
        Say("caption", Window()->windowTitle());
        Say("samples_before", QString::number(RecordedSamples()));
        QFile::remove("wyniki.txt");
        Click("Button7");  // START
        WaitFor(
            "record", [] { return RecordedSamples() > 0; },
            [] {
              Click("Button8");  // STOP
              Click("Button6");  // Zapisz wyniki
              WaitFor(
                  "save", [] { return QFileInfo::exists("wyniki.txt"); },
                  [] {
                    Say("saved", "wyniki.txt");
                    Window()->close();
                  });
            });
      });
}

void Begin() {
  QTimer::singleShot(0, Session);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Begin)
