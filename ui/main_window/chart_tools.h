// The tool set behind the chart's menu: the views it opens beside the main window (Pomiary,
// Widmo, Usrednianie, Matematyka, Wzorzec, XY), the record logging and the calibration, made
// and tied together (every view takes the average and the math trace through the traces'
// ChartContent), each handed every record; and the menu itself with its own entries (the
// chart's picture, the record saved, the cursors, the calibration).
#pragma once

#include <QObject>
#include <array>
#include <memory>

#include "acquisition/scope_state.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/tool_frame/tool_presenter.h"

class QMenu;
class QPoint;
class QWidget;

namespace ui {

class MeasurementsPresenter;
class OperatorDialogs;
class RecordLogging;
class ScopeChart;
class SpectrumPresenter;
class TracesPresenter;
class XyPresenter;

class ChartTools : public QObject {
  Q_OBJECT

 public:
  ChartTools(QWidget& window, const acquisition::ScopeState& state, ScopeChart& chart,
             OperatorDialogs& dialogs, const Guard& guard);
  ~ChartTools() override;

  CalibrationKeeper& Calibration() const { return *calibration_; }
  MeasurementsPresenter& Measurements() const { return *measurements_; }
  RecordLogging& Logging() const { return *logging_; }
  SpectrumPresenter& Spectrum() const { return *spectrum_; }
  TracesPresenter& Traces() const { return *traces_; }
  XyPresenter& Xy() const { return *xy_; }

  // The chart's menu, made the first time it is asked for; MenuMade() is nothing until then.
  QMenu& Menu();
  QMenu* MenuMade() const { return menu_.get(); }
  void ShowMenu(const QPoint& globalPosition);

  // The menu's own entries. Each throws errors::RuntimeError with the operator's message.
  void SavePicture();            // "Zapisz wykres jako obraz..."
  void CopyPicture();            // "Kopiuj wykres do schowka"
  void SaveRecord();             // "Zapisz rekord jako..."
  void ShowCursors(bool shown);  // "Kursory"

  // After a record: every view, then the logging.
  void RecordTaken();
  // The program closes: every window with it, the logging's queue written first.
  void Close();

 private:
  QWidget& window_;
  const acquisition::ScopeState& state_;
  ScopeChart& chart_;
  OperatorDialogs& dialogs_;
  Guard guard_;
  CalibrationKeeper* calibration_;
  // First of the views: the others take the average and the math trace from it.
  TracesPresenter* traces_;
  MeasurementsPresenter* measurements_;
  RecordLogging* logging_;
  SpectrumPresenter* spectrum_;
  XyPresenter* xy_;
  // Every view, in the order each record reaches them.
  std::array<ToolPresenter*, 4> views_;
  std::unique_ptr<QMenu> menu_;
};

}  // namespace ui
