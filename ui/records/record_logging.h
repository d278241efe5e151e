// "Zapisuj kazdy rekord...": every record the loop takes kept in a folder the operator chooses
// (numbered files and pomiary.csv), with a window of its counts, until the operator stops it or
// a write fails.
#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/scope_state.h"
#include "capture/record_log.h"
#include "ui/calibration/calibration_keeper.h"

namespace ui {

class LoggingWindow;
class OperatorDialogs;

class RecordLogging : public QObject {
  Q_OBJECT

 public:
  RecordLogging(QWidget& window, OperatorDialogs& dialogs, const acquisition::ScopeState& state,
                const CalibrationKeeper& units, Guard guard);
  ~RecordLogging() override;

  // The menu's entry: checked while records are kept (and their window shows).
  QAction* Entry() { return &action_; }
  LoggingWindow* Window() const { return window_.get(); }

  // On: asks for the folder and format and starts keeping; a failure throws why. Off: stops.
  void Switch(bool on);
  // The record just taken, kept in the units it was taken in.
  void RecordTaken();
  // Ends the logging: with `why`, a write failed and the error box says so; otherwise, when the
  // operator stopped it (`tellCounts`), a box tells what was kept.
  void Stop(const std::optional<std::string>& why, bool tellCounts = false);

 private:
  // The counts in the window; a write error ends the logging and says why.
  void ShowCounts();

  QWidget& mainWindow_;
  OperatorDialogs& dialogs_;
  const acquisition::ScopeState& state_;
  const CalibrationKeeper& units_;
  QAction action_;
  std::unique_ptr<capture::RecordLog> log_;
  std::unique_ptr<LoggingWindow> window_;
  QString folder_;
  QTimer shown_;
};

}  // namespace ui
