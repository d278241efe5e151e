// Each view's presenter on its own: a record in the state, what the chart shows beyond it given
// by a fake, and the view's window read back. No main window, no card.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <numbers>

#include "acquisition/scope_state.h"
#include "card/control_word.h"
#include "tests/support/temp_dir.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/chart/scope_chart.h"
#include "ui/measurements/measurement_window.h"
#include "ui/measurements/measurements_presenter.h"
#include "ui/spectrum/spectrum_presenter.h"
#include "ui/spectrum/spectrum_window.h"
#include "ui/tool_frame/chart_content.h"
#include "ui/tool_frame/no_record.h"
#include "ui/xy/xy_presenter.h"
#include "ui/xy/xy_window.h"

namespace {

// What the chart shows beyond the record, set by each test.
class FakeChartContent : public ui::ChartContent {
 public:
  std::optional<std::array<std::vector<double>, 2>> average;
  std::optional<traces::MathTrace> math;

  const std::array<std::vector<double>, 2>* AverageValues() const override {
    return average ? &*average : nullptr;
  }
  const traces::MathTrace* MathValues() const override { return math ? &*math : nullptr; }
  std::optional<traces::MathOperation> ShownMathOperation() const override {
    if (!math) return std::nullopt;
    return math->operation;
  }
};

constexpr int kSamples = 4096;

// A sine of `cycles` periods over the record, `amplitude` counts, with a fraction of a count's
// offset so an average looks like one.
std::vector<double> Sine(double cycles, double amplitude) {
  std::vector<double> values(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    values[static_cast<std::size_t>(i)] =
        0.25 + amplitude * std::sin(2 * std::numbers::pi * cycles * i / kSamples + 0.3);
  }
  return values;
}

class PresentersTest : public testing::Test {
 protected:
  void SetUp() override {
    calibration.SetFile(QString::fromStdString((dir.path() / "kalibracja.ini").string()));
  }

  // A record of sines at 1 MHz: INP1 `inp1Cycles` and INP2 `inp2Cycles` periods.
  void TakeRecord(double inp1Cycles, double inp2Cycles) {
    const std::uint32_t konfig = card::WithRateCode(0, *card::RateCodeOfHz(1e6));
    const auto inp1 = Sine(inp1Cycles, 900), inp2 = Sine(inp2Cycles, 500);
    for (int i = 0; i < kSamples; ++i) {
      state.Inp1[static_cast<std::size_t>(i)] =
          static_cast<std::int32_t>(std::lround(inp1[static_cast<std::size_t>(i)]));
      state.Inp2[static_cast<std::size_t>(i)] =
          static_cast<std::int32_t>(std::lround(inp2[static_cast<std::size_t>(i)]));
    }
    state.record =
        acquisition::RecordSettingsOf(konfig, kSamples - 1, std::chrono::system_clock::now());
  }

  testing_support::TempDir dir;
  QWidget main;
  acquisition::ScopeState state;
  ui::CalibrationKeeper calibration{main, [](const std::function<void()>& run) { run(); }};
  FakeChartContent content;
};

// The frequency of a channel's column in Pomiary's table, in hertz (four digits shown: the
// tests allow 10 Hz at 10 to 25 kHz).
double FrequencyShown(const QString& text, int column) {
  for (const QString& line : text.split('\n')) {
    if (!line.startsWith(QStringLiteral("czestotliwosc "))) continue;
    const QString cell = column == 0 ? line.mid(18, 22) : line.mid(40);
    const QStringList parts = cell.trimmed().split(' ');
    const double number = QString(parts.value(0)).replace(',', '.').toDouble();
    const QString unit = parts.value(1);
    return number * (unit == "kHz" ? 1e3 : unit == "MHz" ? 1e6 : 1);
  }
  return NAN;
}

TEST_F(PresentersTest, MeasurementsTakeTheRecordOrTheAverageAndEndWithTheMath) {
  ui::ScopeChart chart;
  ui::MeasurementsPresenter presenter(main, state, chart, calibration, content);
  presenter.Entry()->trigger();
  ASSERT_NE(presenter.Window(), nullptr);
  EXPECT_EQ(presenter.Window()->Text(), ui::NoRecordText());

  // 40 periods in 4096 samples at 1 MHz: 9765.625 Hz.
  TakeRecord(40, 100);
  presenter.Update();
  const QString recordText = presenter.Window()->Text();
  EXPECT_NEAR(FrequencyShown(recordText, 0), 40 * 1e6 / kSamples, 10) << recordText.toStdString();
  EXPECT_NEAR(FrequencyShown(recordText, 1), 100 * 1e6 / kSamples, 10);
  EXPECT_FALSE(recordText.contains("Matematyka"));

  // The average stands in for the record: its own frequencies, and the text says so.
  content.average = {Sine(64, 700), Sine(32, 300)};
  presenter.Update();
  const QString averageText = presenter.Window()->Text();
  EXPECT_TRUE(averageText.startsWith("Srednia rekordow (Usrednianie).\n"));
  EXPECT_NEAR(FrequencyShown(averageText, 0), 64 * 1e6 / kSamples, 10) << averageText.toStdString();
  EXPECT_NEAR(FrequencyShown(averageText, 1), 32 * 1e6 / kSamples, 10);

  content.math = traces::MathOf(traces::MathOperation::Sum, std::vector<double>{1, 3},
                                std::vector<double>{1, 1}, {}, {});
  presenter.Update();
  EXPECT_TRUE(presenter.Window()->Text().contains(
      "\n\nMatematyka: INP1 + INP2 [kody]\nminimum 2, maksimum 4\nsrednia 3, RMS "))
      << presenter.Window()->Text().toStdString();
}

TEST_F(PresentersTest, SpectrumTakesTheAverageAndSaysWhenTheMathIsOff) {
  ui::SpectrumPresenter presenter(main, state, calibration, content);
  presenter.Entry()->trigger();
  ASSERT_NE(presenter.Window(), nullptr);
  TakeRecord(40, 100);
  presenter.RecordTaken();
  QTRY_VERIFY_WITH_TIMEOUT(presenter.Window()->Text().contains("podstawowa"), 5000);
  EXPECT_FALSE(presenter.Window()->Text().startsWith("Widmo sredniej"));
  EXPECT_TRUE(
      presenter.Window()->Text().contains(QRegularExpression("INP1: podstawowa 9\\.766 kHz")))
      << presenter.Window()->Text().toStdString();

  content.average = {Sine(64, 700), Sine(32, 300)};
  presenter.Restart();
  presenter.RecordTaken();
  QTRY_VERIFY_WITH_TIMEOUT(presenter.Window()->Text().startsWith("Widmo sredniej rekordow"), 5000);
  QTRY_VERIFY_WITH_TIMEOUT(
      presenter.Window()->Text().contains(QRegularExpression("INP1: podstawowa 15\\.62[0-9]* kHz")),
      5000);

  // The math trace chosen as the source while it is off: what is missing, no figures.
  presenter.Window()->SourceBox()->setCurrentIndex(1);
  QTRY_COMPARE_WITH_TIMEOUT(presenter.Window()->Text(),
                            QStringLiteral("Matematyka jest wylaczona: wlacz ja w menu wykresu."),
                            5000);
}

TEST_F(PresentersTest, XyPairsTheChosenSourcesAndNamesTheMissingOnes) {
  ui::XyPresenter presenter(main, state, calibration, content);
  presenter.Entry()->trigger();
  ASSERT_NE(presenter.Window(), nullptr);
  TakeRecord(40, 100);
  presenter.RecordTaken();
  QTRY_COMPARE_WITH_TIMEOUT(presenter.Window()->Drawn().size(), std::size_t{1}, 2000);
  EXPECT_EQ(presenter.Window()->Drawn().back()[9].x, state.Inp1[9]);
  EXPECT_EQ(presenter.Window()->Drawn().back()[9].y, state.Inp2[9]);

  // The average's INP1 against the math trace.
  content.average = {Sine(64, 700), Sine(32, 300)};
  content.math = traces::MathOf(traces::MathOperation::Difference, content.average->at(0),
                                content.average->at(1), {}, {});
  presenter.Window()->HorizontalBox()->setCurrentIndex(static_cast<int>(ui::XySource::AverageInp1));
  presenter.Window()->VerticalBox()->setCurrentIndex(static_cast<int>(ui::XySource::Math));
  presenter.RecordTaken();
  QTRY_VERIFY_WITH_TIMEOUT(!presenter.Window()->Drawn().empty() &&
                               presenter.Window()->Drawn().back()[9].x == content.average->at(0)[9],
                           2000);
  EXPECT_EQ(presenter.Window()->Drawn().back()[9].y, content.math->values[9]);
  EXPECT_EQ(presenter.Window()->Chart()->xAxis->label(), "srednia INP1 [kody]");
  EXPECT_EQ(presenter.Window()->Chart()->yAxis->label(), "Matematyka [kody]");

  // Averaging switched off: the source is missing, and the window says so instead of drawing.
  content.average.reset();
  presenter.RecordTaken();
  QTRY_COMPARE_WITH_TIMEOUT(
      presenter.Window()->NoteText(),
      QStringLiteral("Wybrany przebieg nie jest wlaczony (Usrednianie, Matematyka)."), 2000);
}

}  // namespace
