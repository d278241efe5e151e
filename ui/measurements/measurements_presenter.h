// "Pomiary" for the window: the measurement window, its menu entry tied to its visibility, and
// its text for the record on the chart, refreshed after each record at most every
// kRefreshMs so that it never holds up the loop.
#pragma once

#include <QObject>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "acquisition/scope_state.h"
#include "traces/math_trace.h"
#include "ui/tool_frame/refresh_throttle.h"
#include "ui/tool_frame/tool_presenter.h"
#include "ui/tool_frame/tool_view.h"

class QAction;
class QWidget;

namespace ui {

class CalibrationKeeper;
class ChartContent;
class MeasurementWindow;
class ScopeChart;

class MeasurementsPresenter : public QObject, public ToolPresenter {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 100;

  // Where the average is on the chart, the measurements take it, in its fractions, instead of
  // the record; with the math trace on, the text ends with its levels and, with the cursors
  // shown, its value at each time cursor.
  MeasurementsPresenter(QWidget& window, const acquisition::ScopeState& state, ScopeChart& chart,
                        const CalibrationKeeper& calibration, const ChartContent& content);
  ~MeasurementsPresenter() override;

  // "Pomiary": checked while the window shows; checking it opens the window beside the main
  // window, unchecking it (or closing the window) hides it.
  QAction* Entry() const { return tool_.Entry(); }
  MeasurementWindow* Window() const { return tool_.Window(); }

  // After a record: at once, or, when the last refresh is less than kRefreshMs old, once that
  // time is up (the newest record then).
  void RecordTaken() override;
  // The text for the record on the chart and the cursors, when the window shows.
  void Update();
  // A played file's rate, which the card has not: the measurements take it.
  void SetPlayedRate(double sampleRateHz) { playedRateHz_ = sampleRateHz; }
  void Close() override;

 private:
  void Refresh();

  const acquisition::ScopeState& state_;
  ScopeChart& chart_;
  const CalibrationKeeper& calibration_;
  const ChartContent& content_;
  ToolView<MeasurementWindow> tool_;
  RefreshThrottle* updating_;
  std::optional<double> playedRateHz_;
};

}  // namespace ui
