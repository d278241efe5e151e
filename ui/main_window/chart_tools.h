// The views the chart's menu opens beside the main window (Pomiary, Widmo, Usrednianie,
// Matematyka, Wzorzec, XY), the record logging and the calibration, made and tied together:
// Pomiary and Widmo measure the average and the math trace where they are on, and every view
// follows each record.
#pragma once

#include <QObject>

#include "acquisition/scope_state.h"
#include "ui/calibration/calibration_keeper.h"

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

  CalibrationKeeper& Calibration() const { return *calibration_; }
  MeasurementsPresenter& Measurements() const { return *measurements_; }
  RecordLogging& Logging() const { return *logging_; }
  SpectrumPresenter& Spectrum() const { return *spectrum_; }
  TracesPresenter& Traces() const { return *traces_; }
  XyPresenter& Xy() const { return *xy_; }

  // After a record: every view, then the logging.
  void RecordTaken();
  // The program closes: every window with it, the logging's queue written first.
  void Close();

 private:
  CalibrationKeeper* calibration_;
  // First of the views: the others take the average and the math trace from it.
  TracesPresenter* traces_;
  MeasurementsPresenter* measurements_;
  RecordLogging* logging_;
  SpectrumPresenter* spectrum_;
  XyPresenter* xy_;
};

}  // namespace ui
