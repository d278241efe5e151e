// "XY" for the window: its menu entry and window, and the pairs of the two traces chosen there
// for each record (in volts when calibrated), the last records kept for persistence; redrawn at
// most every kRefreshMs.
#pragma once

#include <QObject>
#include <optional>
#include <vector>

#include "acquisition/scope_state.h"
#include "traces/xy_trace.h"
#include "ui/tool_frame/refresh_throttle.h"
#include "ui/tool_frame/tool_presenter.h"
#include "ui/tool_frame/tool_view.h"
#include "ui/xy/xy_window.h"

class QAction;
class QWidget;

namespace ui {

class CalibrationKeeper;
class ChartContent;

class XyPresenter : public QObject, public ToolPresenter {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 100;

  XyPresenter(QWidget& window, const acquisition::ScopeState& state,
              const CalibrationKeeper& calibration, const ChartContent& content);

  QAction* Entry() const { return tool_.Entry(); }
  XyWindow* Window() const { return tool_.Window(); }
  void RecordTaken() override;
  void Close() override;

 private:
  // A source's values in volts when its channel is calibrated, with its axis title; nothing
  // when it is not on.
  std::optional<std::vector<double>> ValuesOf(XySource source, QString& title) const;
  void Take();
  void Draw();

  const acquisition::ScopeState& state_;
  const CalibrationKeeper& calibration_;
  const ChartContent& traces_;
  ToolView<XyWindow> tool_;
  traces::XyPersistence persistence_;
  QString horizontalTitle_, verticalTitle_, note_;
  RefreshThrottle* drawing_;
};

}  // namespace ui
