/*
 * Gathers the latest record, the cursors, the calibration and the chart's average and math traces
 * into the text of the measurement window. RecordTaken requests a refresh through the throttle and
 * Update makes one at once, both only while the window is shown. Both lead to Refresh, which reads
 * the shared state anew each time.
 */
#include "ui/measurements/measurements_presenter.h"

#include <QDateTime>
#include <QWidget>
#include <cmath>

#include "acquisition/readout.h"
#include "formats/record_file.h"
#include "measurements/panel.h"
#include "traces/math_trace.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/chart/scope_chart.h"
#include "ui/measurements/measurement_window.h"
#include "ui/tool_frame/chart_content.h"
#include "ui/tool_frame/no_record.h"
#include "ui/tool_frame/tool_window.h"

namespace ui {

MeasurementsPresenter::MeasurementsPresenter(QWidget& window, const acquisition::ScopeState& state,
                                             ScopeChart& chart,
                                             const CalibrationKeeper& calibration,
                                             const ChartContent& content)
    : QObject(&window),
      state_(state),
      chart_(chart),
      calibration_(calibration),
      content_(content),
      tool_(window, QStringLiteral("Pomiary"),
            [](QWidget& main) { return std::make_unique<MeasurementWindow>(&main); }),
      updating_(new RefreshThrottle(this, kRefreshMs, [this] { Refresh(); })) {
  // Records taken while the window was hidden did not refresh it, so showing it brings the text up
  // to date.
  connect(&tool_.Tool(), &ToolWindow::ShownChanged, this, [this](bool shown) {
    if (shown) Update();
  });
}

namespace {

// "\n\nMatematyka: INP1 - INP2 [V]" with its levels and, with the cursors shown, its value at
// each time cursor.
QString MathText(const traces::MathTrace& math,
                 const std::optional<measurements::CursorPositions>& cursors) {
  QString text = "\n\nMatematyka: " + QString::fromStdString(traces::SummaryText(math));
  if (!cursors || math.values.empty()) return text;
  // The check for an empty trace above keeps this subtraction from wrapping round to a huge index.
  const std::size_t last = math.values.size() - 1;
  QStringList atCursors;
  for (std::size_t t = 0; t < 2; ++t) {
    // Rounds the cursor to the nearest sample and keeps it inside the trace: with 1000 values,
    // 12.6 reads sample 13, -3 reads sample 0 and 1200 reads sample 999.
    const auto sample = static_cast<std::size_t>(
        std::clamp(std::lround(cursors->time[t]), 0L, static_cast<long>(last)));
    atCursors << QStringLiteral("t%1: %2").arg(t + 1).arg(
        QString::fromStdString(measurements::NumberText(math.values[sample], 6)));
  }
  return text + "\n" + atCursors.join(QStringLiteral(", "));
}

}  // namespace

MeasurementsPresenter::~MeasurementsPresenter() = default;

void MeasurementsPresenter::Close() {
  tool_.Close();
}

void MeasurementsPresenter::RecordTaken() {
  if (tool_.Shown()) updating_->Request();
}

void MeasurementsPresenter::Update() {
  if (tool_.Shown()) updating_->Now();
}

void MeasurementsPresenter::Refresh() {
  // Checked again here because the window may have been hidden between a request and the refresh
  // it leads to.
  if (!tool_.Shown()) return;
  if (!state_.record) {
    Window()->SetText(NoRecordText());
    return;
  }
  const acquisition::RecordSettings& record = *state_.record;
  measurements::RecordFacts facts;
  facts.capturedAt =
      QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         record.capturedAt.time_since_epoch())
                                         .count())
          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
          .toStdString();
  // A played file's rate, when set, replaces the record's both as the number and as the text
  // below, so the two agree.
  facts.sampleRateHz = playedRateHz_.value_or(record.sampleRateHz);
  facts.rateText =
      playedRateHz_ ? formats::RateTextOf(*playedRateHz_) : std::string(record.rateText);
  facts.units = calibration_.PlayedUnits();
  facts.samples = record.samples;
  facts.inputRange = record.inputRange;
  facts.triggerMarker = acquisition::TriggerMarkerIndex(record);
  std::optional<measurements::CursorPositions> cursors;
  // Hidden cursors leave the optional empty, and MathText then stops after its summary.
  if (chart_.CursorsShown()) {
    using Cursor = ScopeChart::Cursor;
    cursors = measurements::CursorPositions{
        {chart_.CursorPosition(Cursor::Time1), chart_.CursorPosition(Cursor::Time2)},
        {chart_.CursorPosition(Cursor::Value1), chart_.CursorPosition(Cursor::Value2)}};
  }
  // While records are averaged, the average, in its fractions.
  const auto* average = content_.AverageValues();
  // Owns the values that the spans below only point to, so it must live until the panel text is
  // built. With an average it stays empty: the spans then view the average's arrays, and the
  // record is not converted.
  const std::array<std::vector<double>, 2> taken =
      average ? std::array<std::vector<double>, 2>{} : acquisition::RecordValues(state_);
  const std::span<const double> inp1 = average ? (*average)[0] : taken[0];
  const std::span<const double> inp2 = average ? (*average)[1] : taken[1];
  QString text = QString::fromStdString(
      measurements::PanelText(inp1, inp2, facts, calibration_.calibration(), cursors));
  if (const traces::MathTrace* math = content_.MathValues()) text += MathText(*math, cursors);
  // The heading tells the reader that the figures describe an average and not a single record.
  Window()->SetText(average ? QStringLiteral("Srednia rekordow (Usrednianie).\n") + text : text);
}

}  // namespace ui
