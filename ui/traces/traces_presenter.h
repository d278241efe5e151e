// "Usrednianie", "Matematyka" and "Wzorzec" for the window: each a menu entry and a window of
// its own, and the traces they add to the chart. The average and the math trace follow every
// record while their windows show; the references stay until removed.
#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "acquisition/scope_state.h"
#include "traces/math_trace.h"
#include "traces/record_average.h"
#include "traces/reference_traces.h"
#include "ui/chart/chart_traces.h"
#include "ui/tool_frame/chart_content.h"
#include "ui/tool_frame/refresh_throttle.h"
#include "ui/tool_frame/tool_presenter.h"
#include "ui/tool_frame/tool_view.h"

class QAction;
class QWidget;

namespace ui {

class AveragingWindow;
class CalibrationKeeper;
class MathWindow;
class OperatorDialogs;
class ReferencesWindow;
class ScopeChart;

class TracesPresenter : public QObject, public ChartContent, public ToolPresenter {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 100;

  TracesPresenter(QWidget& window, const acquisition::ScopeState& state, ScopeChart& chart,
                  const CalibrationKeeper& calibration, OperatorDialogs& dialogs);
  ~TracesPresenter() override;

  // Each window's entry of the chart's menu, and the window once made.
  QAction* AveragingEntry() const { return averaging_.Entry(); }
  QAction* MathEntry() const { return mathWindow_.Entry(); }
  QAction* ReferencesEntry() const { return referencesWindow_.Entry(); }
  AveragingWindow* Averaging() const { return averaging_.Window(); }
  MathWindow* Math() const { return mathWindow_.Window(); }
  ReferencesWindow* References() const { return referencesWindow_.Window(); }

  // After a record: into the average; the average and the math trace drawn at once or, when
  // the last drawing is less than kRefreshMs old, once that time is up; references on the new
  // rate.
  void RecordTaken() override;
  void Close() override;

  // The average, while averaging is on and holds a record; each channel in counts.
  const std::array<std::vector<double>, 2>* AverageValues() const override;
  // The math trace of the record (or of the average), while it is on.
  const traces::MathTrace* MathValues() const override { return math_ ? &*math_ : nullptr; }
  // The math trace's operation while it is on.
  std::optional<traces::MathOperation> ShownMathOperation() const override;
  const traces::ReferenceTraces& Kept() const { return references_; }
  const ChartTraces& OnChart() const { return chart_; }

 signals:
  // The average or the math trace changed: the views that take them redraw.
  void TracesChanged();
  // The math trace was switched on or off, or its operation changed.
  void MathSwitched();

 private:
  std::unique_ptr<AveragingWindow> MakeAveraging(QWidget& main);
  std::unique_ptr<MathWindow> MakeMath(QWidget& main);
  std::unique_ptr<ReferencesWindow> MakeReferences(QWidget& main);
  void AveragingShown(bool shown);
  // The average and the math trace on the chart and in their windows.
  void Draw();
  void TakeMath();
  // The math trace switched on or off, or another operation.
  void MathChosen();
  void ShowReferences();
  void TakeReference();
  void LoadReference();

  QWidget& mainWindow_;
  const acquisition::ScopeState& state_;
  const CalibrationKeeper& calibration_;
  OperatorDialogs& dialogs_;
  ChartTraces chart_;
  ToolView<AveragingWindow> averaging_;
  ToolView<MathWindow> mathWindow_;
  ToolView<ReferencesWindow> referencesWindow_;
  traces::RecordAverage average_;
  std::optional<traces::MathTrace> math_;
  traces::ReferenceTraces references_;
  double referencesDrawnAtHz_ = -1;
  RefreshThrottle* drawing_;
};

}  // namespace ui
