// Usrednianie, Matematyka, Wzorzec and XY as the operator meets them: each switched on and off
// from the chart's menu, with records of the simulated card taken through START and STOP.
#include <gtest/gtest.h>

#include <sstream>

#include <qcustomplot.h>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "formats/record_file.h"
#include "spectrum/levels.h"
#include "spectrum/spectrum.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/menu_fixture.h"
#include "traces/record_average.h"
#include "ui/calibration/calibration.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/chart/scope_chart.h"
#include "ui/main_window/chart_tools.h"
#include "ui/measurements/measurement_window.h"
#include "ui/measurements/measurements_presenter.h"
#include "ui/records/record_logging.h"
#include "ui/spectrum/spectrum_presenter.h"
#include "ui/spectrum/spectrum_window.h"
#include "ui/traces/averaging_window.h"
#include "ui/traces/math_window.h"
#include "ui/traces/references_window.h"
#include "ui/traces/traces_presenter.h"
#include "ui/xy/xy_presenter.h"

namespace {

class TracesWindowTest : public testing_support::MenuFormTest {
 protected:
  ui::TracesPresenter& Traces() { return form->Tools().Traces(); }
  QCPGraph* Series(int c) { return ui().Chart1->Series(c); }
  std::size_t Samples() { return form->state().record->samples; }
  // A trace on the chart that is not a live series, by its name; nothing when it is not drawn.
  const ui::ImageTrace* Drawn(const QString& name) { return Traces().OnChart().Find(name); }
  double ValueAt(const ui::ImageTrace* trace, int i) {
    return (trace->data->constBegin() + i)->value;
  }
};

TEST_F(TracesWindowTest, AveragingOnAndOffFromTheMenu) {
  QAction* entry = MenuAction("Usrednianie");
  entry->trigger();
  ui::AveragingWindow* window = Traces().Averaging();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Usrednianie");
  window->RecordsBox()->setValue(4);

  for (int r = 0; r < 5; ++r) TakeRecord();
  // Drawn at most ten times a second: the last record's count a moment later.
  QTRY_COMPARE_WITH_TIMEOUT(window->CountText(), QStringLiteral("Usrednione rekordy: 4 z 4"), 2000);
  // The card starts free-running: its records are not aligned, and the window says so.
  EXPECT_TRUE(window->NoteText().startsWith("Wyzwalanie swobodne"))
      << window->NoteText().toStdString();
  // In place of the live traces: those hide, the average shows every sample, not rounded.
  const auto* average = Traces().AverageValues();
  ASSERT_NE(average, nullptr);
  EXPECT_FALSE(Series(0)->visible());
  const ui::ImageTrace* averaged = Drawn("srednia INP1");
  ASSERT_NE(averaged, nullptr);
  EXPECT_EQ(static_cast<std::size_t>(averaged->data->size()), Samples());
  EXPECT_DOUBLE_EQ(ValueAt(averaged, 10), (*average)[0][10]);

  // Pomiary and Widmo measure the average while it is on.
  MenuAction("Pomiary")->trigger();
  MenuAction("Widmo")->trigger();
  TakeRecord();
  QTRY_VERIFY_WITH_TIMEOUT(
      form->Tools().Measurements().Window()->Text().startsWith("Srednia rekordow"), 2000);
  QTRY_VERIFY_WITH_TIMEOUT(
      form->Tools().Spectrum().Window()->Text().startsWith("Widmo sredniej rekordow"), 2000);

  // Beside them: both show; another rate starts the average again.
  window->PlaceBox()->setCurrentText("obok przebiegow");
  TakeRecord();
  EXPECT_TRUE(Series(0)->visible());
  EXPECT_NE(Drawn("srednia INP1"), nullptr);
  ui().czest->setFocus();
  QTest::keyClick(ui().czest, Qt::Key_Left);  // 50kHz
  TakeRecord();
  QTRY_COMPARE_WITH_TIMEOUT(window->CountText(), QStringLiteral("Usrednione rekordy: 1 z 4"), 2000);

  // Off: the entry unchecked with the window closed, the live traces back, the average gone.
  window->close();
  EXPECT_FALSE(entry->isChecked());
  EXPECT_TRUE(Series(0)->visible());
  EXPECT_EQ(Drawn("srednia INP1"), nullptr);
  EXPECT_EQ(Traces().AverageValues(), nullptr);
  TakeRecord();
  QTRY_VERIFY_WITH_TIMEOUT(form->Tools().Measurements().Window()->Text().startsWith("Rekord z "),
                           2000);
}

TEST_F(TracesWindowTest, TheMathTraceFollowsTheRecordInItsUnits) {
  TakeRecord();
  QAction* entry = MenuAction("Matematyka");
  entry->trigger();
  ui::MathWindow* window = Traces().Math();
  ASSERT_NE(window, nullptr);
  const ui::ImageTrace* math = Drawn("Matematyka");
  ASSERT_NE(math, nullptr);
  ASSERT_EQ(static_cast<std::size_t>(math->data->size()), Samples());
  const auto& state = form->state();
  for (const int i : {0, 100, 511}) {
    EXPECT_EQ(ValueAt(math, i), state.Inp1[i] - state.Inp2[i]);
  }
  EXPECT_TRUE(window->Text().startsWith("INP1 - INP2 [kody]")) << window->Text().toStdString();

  // Pomiary gives its levels and, with the cursors shown, its value at each time cursor.
  MenuAction("Pomiary")->trigger();
  form->Tools().ShowCursors(true);
  const auto t1 =
      static_cast<int>(std::lround(ui().Chart1->CursorPosition(ui::ScopeChart::Cursor::Time1)));
  QTRY_VERIFY_WITH_TIMEOUT(form->Tools().Measurements().Window()->Text().contains(
                               QStringLiteral("Matematyka: INP1 - INP2 [kody]\nminimum ")),
                           2000);
  EXPECT_TRUE(form->Tools().Measurements().Window()->Text().contains(
      QStringLiteral("t1: %1,").arg(state.Inp1[t1] - state.Inp2[t1])))
      << form->Tools().Measurements().Window()->Text().toStdString();

  // "Zapisz rekord jako..." CSV: the math trace shown is a column of its own.
  dialogs.recordFile = {QString::fromStdString((dir / "z-matematyka.csv").string()), "CSV (*.csv)"};
  MenuAction("Zapisz rekord jako...")->trigger();
  const std::string saved = testing_support::ReadAll(dir / "z-matematyka.csv");
  EXPECT_EQ(saved.substr(0, saved.find('\n')).substr(saved.find(',') + 1),
            "INP1 [counts],INP2 [counts],INP1 - INP2 [counts]");

  window->OperationBox()->setCurrentText("INP1 x INP2");
  EXPECT_TRUE(window->Text().startsWith("INP1 x INP2 [kody^2]"));
  EXPECT_DOUBLE_EQ(ValueAt(Drawn("Matematyka"), 100),
                   state.Inp1[100] * double(state.Inp2[100]) / 2048);
  // A channel's AC part is drawn about the chart's zero: the channel less its mean.
  window->OperationBox()->setCurrentText("INP2 AC");
  EXPECT_TRUE(window->Text().startsWith("INP2 AC [kody]")) << window->Text().toStdString();
  const ui::ImageTrace* ac = Drawn("Matematyka");
  const int points = static_cast<int>(ac->data->size());
  double mean = 0;
  for (int i = 0; i < points; ++i) mean += state.Inp2[i];
  mean /= points;
  EXPECT_NEAR(ValueAt(ac, 100), state.Inp2[100] - mean, 1e-9);
  window->OperationBox()->setCurrentText("INP1 x INP2");

  // With records averaged the math trace shown is the average's; the saved column is still the
  // operation on the channels written beside it.
  MenuAction("Usrednianie")->trigger();
  TakeRecord();
  TakeRecord();
  ASSERT_NE(Traces().AverageValues(), nullptr);
  MenuAction("Zapisz rekord jako...")->trigger();
  std::istringstream lines(testing_support::ReadAll(dir / "z-matematyka.csv"));
  std::string line;
  std::getline(lines, line);
  EXPECT_NE(line.find(",INP1 x INP2 [counts^2]"), std::string::npos) << line;
  int rows = 0;
  while (std::getline(lines, line)) {
    std::vector<double> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(std::stod(field));
    ASSERT_EQ(fields.size(), 4u) << line;
    EXPECT_EQ(fields[3], fields[1] * fields[2]) << line;
    ++rows;
  }
  EXPECT_EQ(static_cast<std::size_t>(rows), Samples());
  MenuAction("Usrednianie")->trigger();
  entry->trigger();  // off from the menu
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Drawn("Matematyka"), nullptr);
  EXPECT_EQ(Traces().MathValues(), nullptr);
}

// Widmo takes the math trace as its source: the spectrum of INP1 - INP2 itself, in violet, and
// a word that the math trace is off when it is.
TEST_F(TracesWindowTest, TheSpectrumOfTheMathTrace) {
  TakeRecord();
  MenuAction("Matematyka")->trigger();
  MenuAction("Widmo")->trigger();
  ui::SpectrumWindow* window = form->Tools().Spectrum().Window();
  window->SourceBox()->setCurrentText("Matematyka");
  QTRY_VERIFY_WITH_TIMEOUT(window->Text().contains("INP1 - INP2: podstawowa"), 2000);
  EXPECT_FALSE(window->Text().contains("INP1:")) << window->Text().toStdString();

  // Bin for bin the spectrum of the record's difference, in dBFS (no calibration).
  const auto& state = form->state();
  std::vector<double> difference(Samples());
  for (std::size_t i = 0; i < Samples(); ++i) difference[i] = state.Inp1[i] - state.Inp2[i];
  spectrum::SpectrumAnalyzer analyzer;
  const spectrum::Spectrum expected =
      analyzer.Of(difference, 1, state.record->sampleRateHz, window->Window());
  const QCPGraph* drawn = window->Chart()->graph(2);
  ASSERT_EQ(static_cast<std::size_t>(drawn->dataCount()), expected.power.size());
  EXPECT_EQ(drawn->name(), "INP1 - INP2");
  EXPECT_EQ(window->Chart()->graph(0)->dataCount(), 0);
  for (const std::size_t bin :
       {std::size_t{1}, expected.power.size() / 7, expected.power.size() - 1}) {
    EXPECT_NEAR(drawn->data()->at(static_cast<int>(bin))->value,
                spectrum::LevelIn(expected.power[bin], spectrum::LevelUnit::Dbfs, 1), 1e-9)
        << "bin " << bin;
  }

  // Both channels calibrated: the product in V^2, its levels in dB of V^2.
  MenuAction("Kalibracja...")->trigger();
  auto* dialog = form->findChild<ui::CalibrationDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->VoltsPerCountField(form->state().record->inputRange ? 1 : 0)->setText("0,005");
  QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                    Qt::LeftButton);
  Traces().Math()->OperationBox()->setCurrentText("INP1 x INP2");
  window->UnitBox()->setCurrentText("dBV");
  QTRY_VERIFY_WITH_TIMEOUT(window->Text().contains("INP1 x INP2: podstawowa"), 2000);
  EXPECT_EQ(window->Chart()->yAxis->label(), "dB (V^2)");
  EXPECT_FALSE(window->Text().contains("dBFS")) << window->Text().toStdString();

  // The math trace off: nothing to take the spectrum of, and the window says why.
  MenuAction("Matematyka")->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(
      window->Text(), QStringLiteral("Matematyka jest wylaczona: wlacz ja w menu wykresu."), 2000);
  EXPECT_EQ(window->Chart()->graph(2)->dataCount(), 0);
  // Back to the channels: both spectra.
  window->SourceBox()->setCurrentText("INP1 i INP2");
  QTRY_VERIFY_WITH_TIMEOUT(window->Text().contains("INP2: "), 2000);
  EXPECT_GT(window->Chart()->graph(0)->dataCount(), 0);
}

TEST_F(TracesWindowTest, ReferencesTakenLoadedAndRemovedOneByOne) {
  TakeRecord();
  MenuAction("Wzorzec")->trigger();
  ui::ReferencesWindow* window = Traces().References();
  ASSERT_NE(window, nullptr);
  QTest::mouseClick(window->TakeButton(), Qt::LeftButton);
  ASSERT_EQ(window->Table()->rowCount(), 1);
  EXPECT_EQ(window->Table()->item(0, 0)->text(), "Wzorzec 1");
  const ui::ImageTrace* first = Drawn("Wzorzec 1 INP1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ValueAt(first, 7), form->state().Inp1[7]);

  // A file at another rate: its samples on its own time scale, and the window says so.
  formats::RecordData record;
  for (int i = 0; i < 1000; ++i) {
    record.inp1.push_back(i % 200 - 100);
    record.inp2.push_back(-(i % 200));
  }
  record.sampleRateHz = 50e3;
  const auto file = dir / "wzorzec.sr";
  formats::SaveRecordFile(QString::fromStdString(file.string()), record, {},
                          formats::Format::Sigrok);
  dialogs.referenceFile = QString::fromStdString(file.string());
  QTest::mouseClick(window->LoadButton(), Qt::LeftButton);
  ASSERT_EQ(window->Table()->rowCount(), 2);
  EXPECT_EQ(window->Table()->item(1, 0)->text(), "wzorzec.sr");
  EXPECT_EQ(window->Table()->item(1, 2)->text(), "1000");
  EXPECT_TRUE(window->Table()->item(1, 4)->text().startsWith("inna czestotliwosc"));
  const ui::ImageTrace* loaded = Drawn("wzorzec.sr INP1");
  ASSERT_NE(loaded, nullptr);
  EXPECT_DOUBLE_EQ((loaded->data->constBegin() + 50)->key, 50 * 1e3 / 50e3);
  EXPECT_EQ(ValueAt(loaded, 50), record.inp1[50]);

  // A file that is no record: the reader's reason, nothing added.
  dialogs.referenceFile = QString::fromStdString((dir / "brak.wav").string());
  QTest::mouseClick(window->LoadButton(), Qt::LeftButton);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].rfind("Wzorzec: ", 0), 0u) << dialogs.errors[0];
  EXPECT_EQ(window->Table()->rowCount(), 2);

  // Hidden, then removed one by one.
  window->Table()->item(0, 0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Drawn("Wzorzec 1 INP1"), nullptr);
  EXPECT_NE(Drawn("wzorzec.sr INP2"), nullptr);
  window->Table()->selectRow(0);
  QTest::mouseClick(window->RemoveButton(), Qt::LeftButton);
  ASSERT_EQ(window->Table()->rowCount(), 1);
  EXPECT_EQ(window->Table()->item(0, 0)->text(), "wzorzec.sr");
  window->Table()->selectRow(0);
  QTest::mouseClick(window->RemoveButton(), Qt::LeftButton);
  EXPECT_EQ(window->Table()->rowCount(), 0);
  EXPECT_EQ(Drawn("wzorzec.sr INP1"), nullptr);
}

// With the average shown in place of the traces, a reference taken is the average, fractions
// and all; the references stay on the chart while Wzorzec's window is closed, and it lists them
// again when opened.
TEST_F(TracesWindowTest, AReferenceOfTheAverageStaysDrawnWithItsWindowClosed) {
  MenuAction("Usrednianie")->trigger();
  Traces().Averaging()->RecordsBox()->setValue(4);
  for (int r = 0; r < 3; ++r) TakeRecord();
  const auto* average = Traces().AverageValues();
  ASSERT_NE(average, nullptr);
  ASSERT_TRUE(Traces().Averaging()->InPlace());
  MenuAction("Wzorzec")->trigger();
  ui::ReferencesWindow* window = Traces().References();
  QTest::mouseClick(window->TakeButton(), Qt::LeftButton);
  const ui::ImageTrace* reference = Drawn("Wzorzec 1 INP2");
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(static_cast<std::size_t>(reference->data->size()), (*average)[1].size());
  bool fractions = false;
  for (int i = 0; i < reference->data->size(); ++i) {
    ASSERT_EQ(ValueAt(reference, i), (*average)[1][static_cast<std::size_t>(i)]) << i;
    fractions = fractions || ValueAt(reference, i) != std::round(ValueAt(reference, i));
  }
  EXPECT_TRUE(fractions) << "three noisy records average to fractions of a count";
  EXPECT_TRUE(window->Table()->item(0, 0)->toolTip().startsWith("srednia 3 rekordow do "))
      << window->Table()->item(0, 0)->toolTip().toStdString();

  // Beside the traces, a reference is the record itself.
  Traces().Averaging()->PlaceBox()->setCurrentText("obok przebiegow");
  TakeRecord();
  QTest::mouseClick(window->TakeButton(), Qt::LeftButton);
  const ui::ImageTrace* record = Drawn("Wzorzec 2 INP1");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(ValueAt(record, 7), form->state().Inp1[7]);

  window->close();
  EXPECT_FALSE(MenuAction("Wzorzec")->isChecked());
  TakeRecord();
  EXPECT_NE(Drawn("Wzorzec 1 INP2"), nullptr);
  EXPECT_NE(Drawn("Wzorzec 2 INP1"), nullptr);
  MenuAction("Wzorzec")->trigger();
  EXPECT_EQ(Traces().References()->Table()->rowCount(), 2);
}

TEST_F(TracesWindowTest, XyShowsTheLastRecordsAndClears) {
  QAction* entry = MenuAction("XY");
  entry->trigger();
  ui::XyWindow* window = form->Tools().Xy().Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "XY");
  window->PersistenceBox()->setValue(3);
  for (int r = 0; r < 4; ++r) TakeRecord();
  QTRY_COMPARE_WITH_TIMEOUT(window->Drawn().size(), 3u, 2000);
  EXPECT_EQ(window->Drawn().back().size(), 512u);
  EXPECT_EQ(window->Drawn().back()[5].x, form->state().Inp1[5]);
  EXPECT_EQ(window->Drawn().back()[5].y, form->state().Inp2[5]);
  EXPECT_EQ(window->Chart()->xAxis->label(), "INP1 [kody]");

  // Matematyka as a source while it is off: said, nothing drawn.
  window->VerticalBox()->setCurrentText("Matematyka");
  QTRY_VERIFY_WITH_TIMEOUT(window->NoteText().startsWith("Wybrany przebieg nie jest wlaczony"),
                           2000);
  MenuAction("Matematyka")->trigger();
  TakeRecord();
  QTRY_COMPARE_WITH_TIMEOUT(window->Drawn().size(), 1u, 2000);
  EXPECT_EQ(window->Chart()->yAxis->label(), "Matematyka [kody]");

  QTest::mouseClick(window->ClearButton(), Qt::LeftButton);
  EXPECT_TRUE(window->Drawn().empty());
  window->close();
  EXPECT_FALSE(entry->isChecked());
}

// Every tool window open while records come, then the program closed: main window first, or
// the tool windows first in either order.
TEST_F(TracesWindowTest, TheProgramClosesInEveryOrder) {
  const QStringList tools{"Pomiary", "Widmo", "Usrednianie", "Matematyka", "Wzorzec", "XY"};
  for (int order = 0; order < 3; ++order) {
    if (order > 0) {
      Open().show();
      form->Tools().Calibration().SetFile(
          QString::fromStdString((dir / "kalibracja.ini").string()));
    }
    for (const QString& tool : tools) MenuAction(tool)->trigger();
    TakeRecord();
    TakeRecord();
    std::vector<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && widget != form.get()) shown.push_back(widget);
    }
    ASSERT_GE(shown.size(), tools.size());
    if (order == 1) {
      for (QWidget* widget : shown) widget->close();
    } else if (order == 2) {
      for (auto it = shown.rbegin(); it != shown.rend(); ++it) (*it)->close();
    }
    form->close();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      EXPECT_FALSE(widget->isVisible()) << widget->windowTitle().toStdString();
    }
    form.reset();
  }
}

}  // namespace
