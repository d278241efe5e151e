// The chart menu's measurement window, cursors and calibration, with real mouse events on the
// window's own simulated card.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <optional>

#include "acquisition/record_settings.h"
#include "card/simulated/simulated_inputs.h"
#include "formats/record_file.h"
#include "formats/record_time.h"
#include "measurements/units.h"
#include "settings/calibration_file.h"
#include "tests/ui/menu_fixture.h"
#include "tests/ui/mouse.h"
#include "ui/calibration/calibration.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/main_window/chart_tools.h"
#include "ui/measurements/measurement_window.h"
#include "ui/measurements/measurements_presenter.h"
#include "ui/records/logging_window.h"
#include "ui/records/record_logging.h"
#include "ui/spectrum/spectrum_presenter.h"
#include "ui/spectrum/spectrum_window.h"
#include "ui/traces/traces_presenter.h"
#include "ui/xy/xy_presenter.h"

#include <qcustomplot.h>
#include <QComboBox>

namespace {

using testing_support::SendMouse;
using Cursor = ui::ScopeChart::Cursor;

// A figure of the measurement table's row `row` ("czestotliwosc") in INP1's column (0) or
// INP2's (1), in the unit it is shown in; nothing when the row or a number is missing.
std::optional<double> TableFigure(const QString& text, const QString& row, int column) {
  for (const QString& line : text.split('\n')) {
    if (!line.startsWith(row + ' ')) continue;
    // The row's name takes 18 characters, INP1's column 22 (measurements::BlockText).
    const QString cell = column == 0 ? line.mid(18, 22) : line.mid(40);
    const QString number = cell.trimmed().section(' ', 0, 0).replace(',', '.');
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (ok) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

class MeasurementWindowTest : public testing_support::MenuFormTest {
 protected:
  QString Text() { return form->Tools().Measurements().Window()->Text(); }
  // A left drag of the chart from one point to another, with real mouse events.
  void LeftDrag(QPoint from, QPoint to) {
    testing_support::Drag(ui().Chart1, Qt::LeftButton, from, to);
  }
};

TEST_F(MeasurementWindowTest, TheMenuHasTheNewEntriesAfterThePictureOnes) {
  MenuAction("Pomiary");
  QStringList texts;
  for (QAction* action : form->Tools().MenuMade()->actions()) texts << action->text();
  EXPECT_EQ(texts, (QStringList{"Zapisz wykres jako obraz...", "Kopiuj wykres do schowka",
                                "Zapisz rekord jako...", "Zapisuj kazdy rekord...", "", "Pomiary",
                                "Widmo", "Usrednianie", "Matematyka", "Wzorzec", "XY", "Kursory",
                                "Kalibracja..."}));
}

TEST_F(MeasurementWindowTest, FollowsEachNewRecordAndCopiesItsText) {
  MenuAction("Pomiary")->trigger();
  ASSERT_NE(form->Tools().Measurements().Window(), nullptr);
  EXPECT_TRUE(form->Tools().Measurements().Window()->isVisible());
  EXPECT_EQ(form->Tools().Measurements().Window()->windowTitle(), "Pomiary");
  EXPECT_EQ(Text(), "Brak rekordu: nacisnij START.");

  TakeRecord();
  const QString first = Text();
  EXPECT_TRUE(first.startsWith("Rekord z ")) << first.toStdString();
  EXPECT_TRUE(first.contains("Czestotliwosc probkowania 1kHz, 512 probek")) << first.toStdString();
  EXPECT_TRUE(first.contains("Wartosci w kodach przetwornika"));
  // The simulated card's signals at their own frequencies (10 Hz sine, 4 Hz square) within
  // 0.2 %: the card's noise (4 counts on the sine's slope of 94 counts a sample at 1 kHz) moves
  // a crossing by up to 0.05 sample, and the text shows four digits.
  EXPECT_TRUE(first.contains(QRegularExpression("\nczestotliwosc +[0-9.,]+ Hz +[0-9.,]+ Hz\n")))
      << first.toStdString();
  const double sineHz = 1e9 / card::SimulatedInputs::kSinePeriodNs;
  const double squareHz = 1e9 / card::SimulatedInputs::kSquarePeriodNs;
  const auto inp1Hz = TableFigure(first, "czestotliwosc", 0);
  const auto inp2Hz = TableFigure(first, "czestotliwosc", 1);
  ASSERT_TRUE(inp1Hz && inp2Hz) << first.toStdString();
  EXPECT_NEAR(*inp1Hz, sineHz, 2e-3 * sineHz) << first.toStdString();
  EXPECT_NEAR(*inp2Hz, squareHz, 2e-3 * squareHz) << first.toStdString();

  // A record taken at another rate: the window follows it, with the new rate.
  ui().czest->setFocus();
  QTest::keyClick(ui().czest, Qt::Key_Left);  // 50kHz
  TakeRecord();
  EXPECT_NE(Text(), first);
  EXPECT_TRUE(Text().contains("Czestotliwosc probkowania 50kHz")) << Text().toStdString();

  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(form->Tools().Measurements().Window()->CopyButton(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Text());
}

// "Pomiary" is checked while its window shows: checking opens it, unchecking hides it, and
// closing the window with its own button unchecks the entry.
TEST_F(MeasurementWindowTest, TheEntryFollowsTheWindowsVisibility) {
  QAction* entry = MenuAction("Pomiary");
  ASSERT_TRUE(entry->isCheckable());
  EXPECT_FALSE(entry->isChecked());
  entry->trigger();
  ASSERT_TRUE(form->Tools().Measurements().Window()->isVisible());
  EXPECT_TRUE(entry->isChecked());
  entry->trigger();
  EXPECT_FALSE(form->Tools().Measurements().Window()->isVisible());
  EXPECT_FALSE(entry->isChecked());
  entry->trigger();
  ASSERT_TRUE(form->Tools().Measurements().Window()->isVisible());
  form->Tools().Measurements().Window()->close();
  EXPECT_FALSE(entry->isChecked());
}

// A played file: the rate control starts at its rate when the card has it; when it has not,
// a box says so and Pomiary takes the file's rate; a file in volts is shown in its units.
TEST_F(MeasurementWindowTest, APlayedFileIsMeasuredAtItsRateInItsUnits) {
  form->PlayingFile(50e3, {});
  EXPECT_EQ(ui().Label7->text(), "50kHz");
  EXPECT_TRUE(dialogs.informations.empty());
  MenuAction("Pomiary")->trigger();
  TakeRecord();
  EXPECT_TRUE(Text().contains("Czestotliwosc probkowania 50kHz")) << Text().toStdString();

  form->PlayingFile(48e3, {measurements::ValueUnit{0.001, measurements::Unit::Volts}, {}});
  EXPECT_EQ(ui().Label7->text(), "50kHz");  // left where it was
  ASSERT_EQ(dialogs.informations.size(), 1u);
  EXPECT_EQ(dialogs.informations[0],
            "Plik ma czestotliwosc probkowania 48 kHz, ktorej karta nie ma: gra z 50kHz, a "
            "pomiary licza z 48 kHz.");
  TakeRecord();
  EXPECT_TRUE(Text().contains("Czestotliwosc probkowania 48 kHz")) << Text().toStdString();
  EXPECT_TRUE(Text().contains(" mV")) << Text().toStdString();
}

TEST_F(MeasurementWindowTest, CursorsAreDraggedWithTheMouseAndReadOut) {
  TakeRecord();
  MenuAction("Pomiary")->trigger();
  EXPECT_FALSE(Text().contains("Kursory"));
  MenuAction("Kursory")->trigger();
  ui::ScopeChart& chart = *ui().Chart1;
  chart.replot();
  ASSERT_TRUE(chart.CursorsShown());
  const QRect plot = chart.axisRect()->rect();

  // Time cursor 1 from where it stands to sample 100, time cursor 2 to sample 300.
  const auto dragTimeCursor = [&](Cursor cursor, double sample) {
    const QPoint from(chart.CursorPixel(cursor), plot.center().y() + 7);
    const QPoint to(static_cast<int>(std::lround(chart.xAxis->coordToPixel(sample))), from.y());
    LeftDrag(from, to);
    chart.replot();
  };
  dragTimeCursor(Cursor::Time1, 100);
  dragTimeCursor(Cursor::Time2, 300);
  const double t1 = chart.CursorPosition(Cursor::Time1), t2 = chart.CursorPosition(Cursor::Time2);
  EXPECT_NEAR(t1, 100, 1.0);
  EXPECT_NEAR(t2, 300, 1.0);
  EXPECT_FALSE(chart.IsZoomed());  // a cursor's drag is no zoom

  // Value cursor 1 to 1000 counts.
  const QPoint from(plot.center().x() + 5, chart.CursorPixel(Cursor::Value1));
  const QPoint to(from.x(), static_cast<int>(std::lround(chart.yAxis->coordToPixel(1000))));
  LeftDrag(from, to);
  EXPECT_NEAR(chart.CursorPosition(Cursor::Value1), 1000, 15);
  EXPECT_FALSE(chart.IsZoomed());

  const std::string text = Text().toStdString();
  // At 1 kHz a sample lasts 1 ms: the readout's times follow from the cursors' positions.
  char dt[64];
  std::snprintf(dt, sizeof dt, "dt = %.4g ms", std::fabs(t2 - t1));
  EXPECT_NE(text.find(dt), std::string::npos) << text;
  char inverse[64];
  std::snprintf(inverse, sizeof inverse, "1/dt = %.4g Hz", 1000 / std::fabs(t2 - t1));
  EXPECT_NE(text.find(inverse), std::string::npos) << text;
  const auto at = static_cast<std::size_t>(std::lround(t1));
  EXPECT_NE(text.find("(probka " + std::to_string(at) +
                      ")   INP1: " + std::to_string(form->state().Inp1[at]) +
                      " kodow   INP2: " + std::to_string(form->state().Inp2[at]) + " kodow"),
            std::string::npos)
      << text;
  // The value cursors' readout: their positions in counts, and their difference.
  const double v1 = chart.CursorPosition(Cursor::Value1), v2 = chart.CursorPosition(Cursor::Value2);
  EXPECT_NE(text.find("v1 = " + measurements::FormatValue(v1, measurements::Unit::Counts,
                                                          measurements::Language::Polish)),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("v2 = " + measurements::FormatValue(v2, measurements::Unit::Counts,
                                                          measurements::Language::Polish)),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("dv = " + measurements::FormatValue(std::fabs(v2 - v1), measurements::Unit::Counts,
                                                    measurements::Language::Polish)),
      std::string::npos)
      << text;

  // Outside a cursor's grab zone the left drag zooms as ever.
  const QPoint clear(chart.CursorPixel(Cursor::Time1) + 40, chart.CursorPixel(Cursor::Value2) + 40);
  LeftDrag(clear, clear + QPoint(60, 40));
  EXPECT_TRUE(chart.IsZoomed());
}

TEST_F(MeasurementWindowTest, WithTheCursorsOffALeftDragOnACursorsPlaceZooms) {
  MenuAction("Kursory")->trigger();
  MenuAction("Kursory")->trigger();  // and off again
  ui::ScopeChart& chart = *ui().Chart1;
  chart.replot();
  EXPECT_FALSE(chart.CursorsShown());
  const QPoint on(chart.CursorPixel(Cursor::Time1), chart.axisRect()->rect().center().y());
  LeftDrag(on, on + QPoint(60, 40));
  EXPECT_TRUE(chart.IsZoomed());
}

TEST_F(MeasurementWindowTest, CalibrationTurnsCountsIntoVoltsAndOutlivesTheWindow) {
  TakeRecord();  // taken with "zakres nap. wej." on: the start's control word has its bit
  ASSERT_TRUE(form->state().record && form->state().record->inputRange);
  MenuAction("Pomiary")->trigger();
  MenuAction("Kalibracja...")->trigger();
  auto* dialog = form->findChild<ui::CalibrationDialog*>();
  ASSERT_NE(dialog, nullptr);
  auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  dialog->VoltsPerCountField(1)->setText("0,005");
  dialog->ProbeField(1)->setText("abc");
  EXPECT_FALSE(ok->isEnabled());  // not a number
  dialog->ProbeField(1)->setText("10");
  ASSERT_TRUE(ok->isEnabled());
  QTest::mouseClick(ok, Qt::LeftButton);

  const std::string text = Text().toStdString();
  EXPECT_NE(text.find("Wartosci w woltach (kalibracja)"), std::string::npos) << text;
  // INP1 at 5 mV per count, INP2 with its 10:1 probe at 50 mV per count.
  char peak1[64], peak2[64];
  std::snprintf(
      peak1, sizeof peak1, "%.4g V",
      *std::minmax_element(form->state().Inp1.begin(), form->state().Inp1.begin() + 512).first *
          0.005);
  std::snprintf(
      peak2, sizeof peak2, "%.4g V",
      *std::minmax_element(form->state().Inp2.begin(), form->state().Inp2.begin() + 512).first *
          0.05);
  EXPECT_NE(text.find(std::string("minimum           ") + peak1), std::string::npos) << text;
  EXPECT_NE(text.find(peak2), std::string::npos) << text;

  // A new run reads the same calibration from the operator's file.
  const auto stored =
      settings::LoadCalibration(QString::fromStdString((dir / "kalibracja.ini").string()));
  EXPECT_EQ(stored.voltsPerCount[1], 0.005);
  EXPECT_FALSE(stored.voltsPerCount[0]);
  EXPECT_EQ(stored.probe[1], 10);
  EXPECT_EQ(stored.probe[0], 1);
  form.reset();
  Open().show();
  form->Tools().Calibration().SetFile(QString::fromStdString((dir / "kalibracja.ini").string()));
  EXPECT_EQ(form->Tools().Calibration().calibration().voltsPerCount[1], 0.005);
  EXPECT_EQ(form->Tools().Calibration().calibration().probe[1], 10);
}

TEST_F(MeasurementWindowTest, TheRecordIsSavedInTheFormatTheDialogChose) {
  TakeRecord();
  const auto& state = form->state();
  dialogs.recordFile = {QString::fromStdString((dir / "rekord").string()), "Sesja sigrok (*.sr)"};
  MenuAction("Zapisz rekord jako...")->trigger();
  const formats::ReadRecordFile read = formats::ReadRecord(dir / "rekord.sr");
  ASSERT_TRUE(read.record) << read.problem.what;
  EXPECT_EQ(read.record->sampleRateHz, 1e3);
  ASSERT_EQ(read.record->inp1.size(), 512u);
  EXPECT_TRUE(std::equal(read.record->inp1.begin(), read.record->inp1.end(), state.Inp1.begin()));
  EXPECT_TRUE(std::equal(read.record->inp2.begin(), read.record->inp2.end(), state.Inp2.begin()));

  dialogs.recordFile = {QString::fromStdString((dir / "arkusz.csv").string()),
                        "CSV, srednik i przecinek dziesietny (*.csv)"};
  MenuAction("Zapisz rekord jako...")->trigger();
  // The time column names when the record was taken, and the file reads it back.
  const std::string sheet = testing_support::ReadAll(dir / "arkusz.csv");
  const std::string header = sheet.substr(0, sheet.find('\n') + 1);
  EXPECT_EQ(header, "time [s] from " + formats::IsoTimeOf(state.record->capturedAt) +
                        ";INP1 [counts];INP2 [counts]\r\n");
  const formats::ReadRecordFile sheetRead = formats::ReadRecord(dir / "arkusz.csv");
  ASSERT_TRUE(sheetRead.record) << sheetRead.problem.what;
  EXPECT_EQ(sheetRead.record->takenAt,
            std::chrono::time_point_cast<std::chrono::milliseconds>(state.record->capturedAt));

  dialogs.recordFile = {QString::fromStdString((dir / "rekord.xyz").string()), "WAV (*.wav)"};
  MenuAction("Zapisz rekord jako...")->trigger();
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{
                                "Nieznany format rekordu \".xyz\": zapisz jako .sr, .csv, .wav "
                                "albo .txt"});
  EXPECT_FALSE(std::filesystem::exists(dir / "rekord.xyz"));
}

// Every record kept from the window: switched on and off from the menu with real clicks, the
// logging window counting; a write error switches it off and says why.
TEST_F(MeasurementWindowTest, EveryRecordIsKeptWhileLoggingIsOn) {
  const auto folder = dir / "zapis";
  std::filesystem::create_directory(folder);
  dialogs.loggingFile = {QString::fromStdString((folder / "rekord").string()),
                         "CSV, przecinek i kropka dziesietna (*.csv)"};
  TakeRecord();  // logging starts once there is a record
  MenuAction("Zapisuj kazdy rekord...")->trigger();
  ASSERT_NE(form->Tools().Logging().Window(), nullptr);
  EXPECT_TRUE(form->Tools().Logging().Window()->isVisible());
  EXPECT_TRUE(MenuAction("Zapisuj kazdy rekord...")->isChecked());
  TakeRecord();
  TakeRecord();
  QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(folder / "rekord-000002.csv"), 3000);
  QTRY_VERIFY_WITH_TIMEOUT(form->Tools().Logging().Window()->Text().contains("Zapisane rekordy: 2"),
                           3000);
  const formats::ReadRecordFile first = formats::ReadRecord(folder / "rekord-000001.csv");
  ASSERT_TRUE(first.record) << first.problem.what;
  EXPECT_EQ(first.record->inp1.size(), 512u);
  EXPECT_EQ(first.record->sampleRateHz, 1e3);
  const std::string log = testing_support::ReadAll(folder / "pomiary.csv");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;  // header and two records

  // Off with the logging window's button: the next record is not kept.
  QTest::mouseClick(form->Tools().Logging().Window()->StopButton(), Qt::LeftButton);
  EXPECT_FALSE(MenuAction("Zapisuj kazdy rekord...")->isChecked());
  TakeRecord();
  EXPECT_FALSE(std::filesystem::exists(folder / "rekord-000003.csv"));

  // On again (numbered on after the two files there, none overwritten); the folder goes away:
  // the next record fails, logging stops and says why.
  MenuAction("Zapisuj kazdy rekord...")->trigger();
  ASSERT_TRUE(MenuAction("Zapisuj kazdy rekord...")->isChecked());
  std::filesystem::remove_all(folder);
  TakeRecord();
  QTRY_VERIFY_WITH_TIMEOUT(!dialogs.errors.empty(), 3000);
  EXPECT_EQ(dialogs.errors.front().rfind("Zapis rekordow zatrzymany: rekord-000003.csv: ", 0), 0u)
      << dialogs.errors.front();
  EXPECT_FALSE(MenuAction("Zapisuj kazdy rekord...")->isChecked());
}

}  // namespace

namespace {

// The tool windows open wholly inside the screen's available area, wherever the main window is.
TEST_F(MeasurementWindowTest, ToolWindowsOpenInsideTheScreen) {
  const QRect area = form->screen()->availableGeometry();
  TakeRecord();
  for (const QPoint at : {QPoint(area.right() - form->width() - 20, area.top() + 30),
                          QPoint(area.left(), area.bottom() - form->height()),
                          QPoint(area.left() + 40, area.top())}) {
    form->move(at);
    MenuAction("Pomiary")->trigger();
    EXPECT_TRUE(area.contains(form->Tools().Measurements().Window()->frameGeometry()))
        << "main window at " << at.x() << "," << at.y();
    form->Tools().Measurements().Window()->close();
  }
  const auto folder = dir / "zapis";
  std::filesystem::create_directory(folder);
  dialogs.loggingFile = {QString::fromStdString((folder / "rekord").string()), "WAV (*.wav)"};
  form->move(area.right() - form->width(), area.top());
  MenuAction("Zapisuj kazdy rekord...")->trigger();
  ASSERT_NE(form->Tools().Logging().Window(), nullptr);
  EXPECT_TRUE(area.contains(form->Tools().Logging().Window()->frameGeometry()));
}

// Closing the logging window with its close button stops the logging as its menu entry does, and
// the operator is told what was kept.
TEST_F(MeasurementWindowTest, ClosingTheLoggingWindowStopsTheLogging) {
  const auto folder = dir / "zapis";
  std::filesystem::create_directory(folder);
  dialogs.loggingFile = {QString::fromStdString((folder / "rekord").string()), "WAV (*.wav)"};
  TakeRecord();
  MenuAction("Zapisuj kazdy rekord...")->trigger();
  ASSERT_TRUE(MenuAction("Zapisuj kazdy rekord...")->isChecked());
  TakeRecord();
  QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(folder / "rekord-000001.wav"), 3000);
  EXPECT_TRUE(form->Tools().Logging().Window()->close());  // the window manager's close button
  EXPECT_FALSE(form->Tools().Logging().Window()->isVisible());
  EXPECT_FALSE(MenuAction("Zapisuj kazdy rekord...")->isChecked());
  ASSERT_EQ(dialogs.informations.size(), 1u);
  EXPECT_NE(dialogs.informations[0].find("Zapis rekordow zatrzymany.\nZapisane rekordy: 1\n"),
            std::string::npos)
      << dialogs.informations[0];
  TakeRecord();
  EXPECT_FALSE(std::filesystem::exists(folder / "rekord-000002.wav"));
  EXPECT_TRUE(dialogs.errors.empty());
}

// Before the loop has taken a record the record's entries say so and write nothing; "Zapisz
// wyniki" keeps saving the buffers as ever.
TEST_F(MeasurementWindowTest, WithoutARecordNothingIsWritten) {
  dialogs.recordFile = {QString::fromStdString((dir / "rekord.csv").string()), "CSV (*.csv)"};
  MenuAction("Zapisz rekord jako...")->trigger();
  const auto folder = dir / "zapis";
  std::filesystem::create_directory(folder);
  dialogs.loggingFile = {QString::fromStdString((folder / "rekord").string()), "WAV (*.wav)"};
  MenuAction("Zapisuj kazdy rekord...")->trigger();
  EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Brak rekordu: nacisnij START",
                                                      "Brak rekordu: nacisnij START"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "rekord.csv"));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_FALSE(MenuAction("Zapisuj kazdy rekord...")->isChecked());
  EXPECT_EQ(form->Tools().Logging().Window(), nullptr);

  ui().Edit1->setText(QString::fromStdString((dir / "wyniki.txt").string()));
  QTest::mouseClick(ui().Button6, Qt::LeftButton);
  EXPECT_TRUE(std::filesystem::exists(dir / "wyniki.txt"));
}

}  // namespace

namespace {

// With "pokaz trigger" the card marks the trigger's sample at full scale: Pomiary leaves it out
// (INP1 not clipped, its maximum the signal's), and a time cursor on it names it.
TEST_F(MeasurementWindowTest, TheTriggerMarkerIsNoMeasurement) {
  QTest::mouseClick(ui().CheckBox2, Qt::LeftButton);
  ASSERT_TRUE(ui().CheckBox2->isChecked());
  TakeRecord();
  const auto& state = form->state();
  const auto marker = acquisition::TriggerMarkerIndex(*state.record);
  ASSERT_TRUE(marker);
  ASSERT_EQ(state.Inp1[*marker], 2048);
  MenuAction("Pomiary")->trigger();
  const std::string text = Text().toStdString();
  const auto line = [&](const std::string& name) {
    const auto at = text.find("\n" + name);
    return at == std::string::npos ? std::string()
                                   : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  };
  EXPECT_EQ(line("przesterowany").find("tak"), std::string::npos) << text;
  int highest = -4096;
  for (std::size_t i = 0; i < state.record->samples; ++i) {
    if (i != *marker) highest = std::max(highest, state.Inp1[i]);
  }
  EXPECT_EQ(line("maksimum").rfind("maksimum          " + std::to_string(highest) + " kodow", 0),
            0u)
      << line("maksimum");

  MenuAction("Kursory")->trigger();
  ui().Chart1->SetCursorPosition(Cursor::Time1, static_cast<double>(*marker));
  EXPECT_NE(Text().toStdString().find("(probka " + std::to_string(*marker) +
                                      ")   INP1: znacznik wyzwolenia"),
            std::string::npos)
      << Text().toStdString();
}

}  // namespace

namespace {

// "Widmo" from the chart's menu: both channels' spectra; a unit and a window chosen there;
// averaging counted over the records and started again when the rate changes.
TEST_F(MeasurementWindowTest, TheSpectrumWindowAveragesAndStartsAgainOnARateChange) {
  QAction* entry = MenuAction("Widmo");
  ASSERT_TRUE(entry->isCheckable());
  entry->trigger();
  ui::SpectrumWindow* window = form->Tools().Spectrum().Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Widmo");
  EXPECT_EQ(window->Text(), "Brak rekordu: nacisnij START.");

  TakeRecord();
  // Counts without a calibration: levels in dBFS, whatever unit is chosen. The spectra are
  // taken on a thread of their own: the window shows them a moment later.
  window->UnitBox()->setCurrentText("dBV");
  QTRY_VERIFY_WITH_TIMEOUT(
      window->Text().startsWith("Wartosci w kodach przetwornika: poziomy w dBFS."), 2000);
  EXPECT_TRUE(window->Text().contains(QRegularExpression("INP1: podstawowa [0-9.]+ [kM]?Hz")))
      << window->Text().toStdString();
  // Bins 0 .. N/2 of the record's N samples.
  EXPECT_EQ(window->Chart()->graph(0)->dataCount(), form->state().record->samples / 2 + 1);

  window->WindowBox()->setCurrentText("plaski szczyt");
  window->AveragingBox()->setCurrentText("liniowe");
  // The record on the chart.
  QTRY_COMPARE_WITH_TIMEOUT(window->CountText(), QStringLiteral("Usrednione rekordy: 1"), 2000);
  TakeRecord();
  TakeRecord();
  QTRY_COMPARE_WITH_TIMEOUT(window->CountText(), QStringLiteral("Usrednione rekordy: 3"), 2000);

  // The operator zooms in with the wheel: the next records keep the zoom.
  QCustomPlot* chart = window->Chart();
  const QCPRange whole = chart->xAxis->range();
  const QPointF centre = chart->axisRect()->rect().center();
  QWheelEvent wheel(centre, chart->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(chart, &wheel);
  const QCPRange zoomed = chart->xAxis->range();
  ASSERT_LT(zoomed.size(), whole.size());
  TakeRecord();
  QTRY_COMPARE_WITH_TIMEOUT(window->CountText(), QStringLiteral("Usrednione rekordy: 4"), 2000);
  EXPECT_EQ(chart->xAxis->range(), zoomed);

  // Another rate: the records are no longer alike, the average starts again.
  ui().czest->setFocus();
  QTest::keyClick(ui().czest, Qt::Key_Left);  // 50kHz
  TakeRecord();
  QTRY_COMPARE_WITH_TIMEOUT(window->CountText(), QStringLiteral("Usrednione rekordy: 1"), 2000);

  window->close();
  EXPECT_FALSE(entry->isChecked());
}

}  // namespace
