/*
 * Keeps the average, the math trace and the references in step with the record in `state_`, on the
 * chart and in three tool windows. RecordTaken puts a new record into the average at once, while
 * drawing goes through the throttle to Draw. Draw shows the average first, computes the math trace
 * next and emits TracesChanged last, so that listeners read finished values. References go their
 * own way through ShowReferences, called when their window shows, when the list or a visibility
 * changes, or when the record's rate does.
 */
#include "ui/traces/traces_presenter.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "capture/kept_record.h"
#include "measurements/units.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/chart/scope_chart.h"
#include "ui/dialogs/operator_dialogs.h"
#include "ui/tool_frame/tool_window.h"
#include "ui/traces/averaging_window.h"
#include "ui/traces/math_window.h"
#include "ui/traces/references_window.h"

namespace ui {

TracesPresenter::TracesPresenter(QWidget& window, const acquisition::ScopeState& state,
                                 ScopeChart& chart, const CalibrationKeeper& calibration,
                                 OperatorDialogs& dialogs)
    : QObject(&window),
      mainWindow_(window),
      state_(state),
      calibration_(calibration),
      dialogs_(dialogs),
      chart_(chart),
      averaging_(window, QStringLiteral("Usrednianie"),
                 [this](QWidget& main) { return MakeAveraging(main); }),
      mathWindow_(window, QStringLiteral("Matematyka"),
                  [this](QWidget& main) { return MakeMath(main); }),
      referencesWindow_(window, QStringLiteral("Wzorzec"),
                        [this](QWidget& main) { return MakeReferences(main); }),
      drawing_(new RefreshThrottle(this, kRefreshMs, [this] { Draw(); })) {
  connect(&averaging_.Tool(), &ToolWindow::ShownChanged, this, &TracesPresenter::AveragingShown);
  connect(&mathWindow_.Tool(), &ToolWindow::ShownChanged, this, &TracesPresenter::MathChosen);
  connect(&referencesWindow_.Tool(), &ToolWindow::ShownChanged, this, [this](bool shown) {
    if (shown) ShowReferences();
  });
}

std::unique_ptr<AveragingWindow> TracesPresenter::MakeAveraging(QWidget& main) {
  auto made = std::make_unique<AveragingWindow>(&main);
  connect(made.get(), &AveragingWindow::ChoiceChanged, this, [this] {
    // The average so far was made under other choices, so it is dropped and begun again with the
    // present record. RecordTaken by itself only requests a drawing, which may wait for the
    // throttle.
    average_.Restart();
    RecordTaken();
    drawing_->Now();  // the new choice drawn at once
  });
  return made;
}

std::unique_ptr<MathWindow> TracesPresenter::MakeMath(QWidget& main) {
  auto made = std::make_unique<MathWindow>(&main);
  connect(made.get(), &MathWindow::ChoiceChanged, this, &TracesPresenter::MathChosen);
  return made;
}

std::unique_ptr<ReferencesWindow> TracesPresenter::MakeReferences(QWidget& main) {
  auto made = std::make_unique<ReferencesWindow>(&main);
  connect(made.get(), &ReferencesWindow::TakeRecord, this, &TracesPresenter::TakeReference);
  connect(made.get(), &ReferencesWindow::LoadFile, this, &TracesPresenter::LoadReference);
  connect(made.get(), &ReferencesWindow::Remove, this, [this](int row) {
    // The row is a position in `references_` as the table was last filled, so the table is
    // refilled after each change to keep the two matched.
    references_.Remove(static_cast<std::size_t>(row));
    ShowReferences();
  });
  connect(made.get(), &ReferencesWindow::ShownChanged, this, [this](int row, bool shown) {
    references_.SetShown(static_cast<std::size_t>(row), shown);
    ShowReferences();
  });
  return made;
}

TracesPresenter::~TracesPresenter() = default;

std::optional<traces::MathOperation> TracesPresenter::ShownMathOperation() const {
  if (!mathWindow_.Shown()) return std::nullopt;
  return Math()->Operation();
}

// Serves both the window's showing or hiding and a new operation. It computes at once, past the
// throttle, so MathValues is current when MathSwitched goes out.
void TracesPresenter::MathChosen() {
  TakeMath();
  emit MathSwitched();
}

const std::array<std::vector<double>, 2>* TracesPresenter::AverageValues() const {
  // Null while averaging is off or still empty; TakeMath and TakeReference then fall back to the
  // record.
  return averaging_.Shown() && average_.Count() > 0 ? &average_.Values() : nullptr;
}

void TracesPresenter::Close() {
  averaging_.Close();
  mathWindow_.Close();
  referencesWindow_.Close();
}

void TracesPresenter::AveragingShown(bool shown) {
  if (!shown) {
    // Dropped on hiding, so a later showing does not go on from old records. TakeMath runs with
    // AverageValues null again, which returns the math trace to the record.
    average_.Restart();
    chart_.ShowAverage(nullptr, false);
    TakeMath();
    emit TracesChanged();
    return;
  }
  RecordTaken();
  drawing_->Now();
}

void TracesPresenter::RecordTaken() {
  // Records count only while the window shows, and its choices are read anew before each one is
  // added.
  if (averaging_.Shown() && state_.record) {
    const AveragingWindow& window = *Averaging();
    average_.Set(window.Mode(), window.Records());
    const auto [inp1, inp2] = acquisition::RecordSamples(state_);
    average_.Add(inp1, inp2, acquisition::AlikeKey(*state_.record));
  }
  // A new record leaves the references as they are except for their time scale, so they are
  // redrawn only when the rate differs. The starting -1 differs from any real rate, so the first
  // record brings a redraw.
  if (state_.record && state_.record->sampleRateHz != referencesDrawnAtHz_) ShowReferences();
  drawing_->Request();
}

void TracesPresenter::Draw() {
  if (averaging_.Shown() && state_.record) {
    AveragingWindow& window = *Averaging();
    window.ShowCount(average_.Count(), average_.Records(),
                     state_.record->trigger == acquisition::TriggerSource::Free);
    chart_.ShowAverage(&average_.Values(), window.InPlace());
  }
  TakeMath();
  emit TracesChanged();
}

void TracesPresenter::TakeMath() {
  if (!mathWindow_.Shown() || !state_.record) {
    // Clearing `math_` makes MathValues null too, so the chart and the views lose the trace
    // together.
    math_.reset();
    chart_.ShowMath(nullptr);
    return;
  }
  const auto* average = AverageValues();
  const auto [inp1, inp2] = average ? *average : acquisition::RecordValues(state_);
  const formats::ChannelUnits units = calibration_.UnitsOf(state_);
  const traces::MathOperation operation = Math()->Operation();
  math_ = traces::MathOf(operation, inp1, inp2, units[0], units[1]);

  // On the chart, in counts: the operation on the counts, the product scaled to full scale.
  const traces::MathTrace onChart = traces::MathOnCountsScale(operation, inp1, inp2);
  chart_.ShowMath(&onChart.values);

  // The math trace's summary, and whether it is taken of the average.
  QString text = QString::fromStdString(traces::SummaryText(*math_));
  if (average) {
    // The note closes the first line: lines "A" and "B" become "A, ze sredniej" and "B", and a
    // text of a single line gets it at its end.
    const qsizetype firstLineEnd = text.indexOf('\n');
    text.insert(firstLineEnd < 0 ? text.size() : firstLineEnd, QStringLiteral(", ze sredniej"));
  }
  if (operation == traces::MathOperation::Product) {
    text += QStringLiteral("\nna wykresie: iloczyn kodow / 2048");
  }
  Math()->SetText(text);
}

void TracesPresenter::ShowReferences() {
  const double rate = state_.record ? state_.record->sampleRateHz : 0;
  referencesDrawnAtHz_ = rate;
  chart_.ShowReferences(references_.All(), rate, calibration_.UnitsOf(state_));
  // The window may not be made yet; the chart gets the references all the same, and the window is
  // filled when it shows.
  if (References()) References()->Show(references_.All(), rate);
}

void TracesPresenter::TakeReference() {
  if (!state_.record) return;
  const acquisition::RecordSettings& record = *state_.record;
  traces::ReferenceTrace reference;
  reference.name = references_.FreeName();
  const std::string takenAt =
      QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         record.capturedAt.time_since_epoch())
                                         .count())
          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
          .toStdString();
  // The record is taken whole first. With the average in place only the two channels are replaced
  // below, so the rest of the data, such as the sample rate, stays the record's.
  reference.data = capture::RecordOnChart(state_);
  reference.units = calibration_.UnitsOf(state_);
  // What the chart shows: the average when it stands in place of the traces, else the record.
  const auto* average = AverageValues();
  if (average && Averaging()->InPlace()) {
    reference.data.inp1 = (*average)[0];
    reference.data.inp2 = (*average)[1];
    reference.source = "srednia " + std::to_string(average_.Count()) + " rekordow do " + takenAt;
  } else {
    reference.source = "rekord z " + takenAt;
  }
  references_.Add(std::move(reference));
  ShowReferences();
}

void TracesPresenter::LoadReference() {
  const QString file = dialogs_.AskReferenceFileName();
  if (file.isEmpty()) return;
  std::string problem;
  auto reference = traces::ReferenceFromFile(file.toStdString(), problem);
  // On failure the list stays as it was, and `problem` goes into the message.
  if (!reference) {
    dialogs_.ShowError("Wzorzec: " + file.toStdString() + ": " + problem);
    return;
  }
  references_.Add(std::move(*reference));
  ShowReferences();
}

}  // namespace ui
