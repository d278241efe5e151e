// The window shown on the simulated card, with the chart's menu reached by a right click and
// records taken through START and STOP.
#pragma once

#include <QMenu>

#include "tests/ui/form_fixture.h"
#include "tests/ui/mouse.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/main_window/chart_tools.h"
#include "ui/measurements/measurements_presenter.h"
#include "ui/records/record_logging.h"
#include "ui/spectrum/spectrum_presenter.h"
#include "ui/traces/traces_presenter.h"
#include "ui/xy/xy_presenter.h"

namespace testing_support {

class MenuFormTest : public FormTest {
 protected:
  void SetUp() override {
    Open().show();
    form->Tools().Calibration().SetFile(QString::fromStdString((dir / "kalibracja.ini").string()));
  }
  // The chart's menu entry named `text`, the menu opened with a right click on the chart.
  QAction* MenuAction(const QString& text) {
    const QPoint at = ui().Chart1->axisRect()->rect().center();
    SendMouse(ui().Chart1, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouse(ui().Chart1, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    form->Tools().MenuMade()->hide();
    for (QAction* action : form->Tools().MenuMade()->actions()) {
      if (action->text() == text) return action;
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
  }
  // One record of the simulated card through START, then STOP.
  void TakeRecord() {
    const std::size_t before = MemoryReads();
    RunCardClock();
    QTest::mouseClick(ui().Button7, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(MemoryReads() >= before + 513, 5000);
    QTest::mouseClick(ui().Button8, Qt::LeftButton);
    StopCardClock();
  }
};

}  // namespace testing_support
