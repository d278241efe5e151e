/*
 * Runs the logging of every record from the menu entry to its end. Switch asks for the target,
 * opens the log, shows the counts window and starts a timer; RecordTaken then hands each record to
 * the log, while ShowCounts refreshes the window and looks for a write failure. The menu entry,
 * the logging window and a failure all end in Stop. A non-null log_ is what marks logging as
 * running.
 */
#include "ui/records/record_logging.h"

#include <QMessageBox>
#include <filesystem>

#include "errors/runtime_error.h"
#include "ui/dialogs/operator_dialogs.h"
#include "ui/dialogs/record_target.h"
#include "ui/records/logging_window.h"
#include "ui/tool_frame/no_record.h"
#include "ui/tool_frame/window_placement.h"

namespace ui {

RecordLogging::RecordLogging(QWidget& window, OperatorDialogs& dialogs,
                             const acquisition::ScopeState& state, const CalibrationKeeper& units,
                             Guard guard)
    : QObject(&window),
      mainWindow_(window),
      dialogs_(dialogs),
      state_(state),
      units_(units),
      action_(QStringLiteral("Zapisuj kazdy rekord...")) {
  action_.setCheckable(true);
  // triggered comes from the operator's action and not from setChecked, so the setChecked calls
  // below do not start Switch again.
  connect(&action_, &QAction::triggered, this,
          [this, guard](bool on) { guard([this, on] { Switch(on); }); });
  connect(&shown_, &QTimer::timeout, this, [this] { ShowCounts(); });
}

// Defined here, where LoggingWindow is complete, as the unique_ptr member needs to delete it.
RecordLogging::~RecordLogging() = default;

void RecordLogging::Switch(bool on) {
  if (!on) {
    Stop(std::nullopt, true);
    return;
  }
  // The click has already checked the entry. Clearing it first leaves it right on every way out
  // below: no record, a cancelled dialog, an unknown extension or a log that cannot open.
  action_.setChecked(false);  // until the folder is open
  if (!state_.record) throw errors::RuntimeError(kNoRecordYet);
  const ChosenFile chosen = dialogs_.AskLoggingFileName();
  if (chosen.name.isEmpty()) return;
  const RecordTarget target = RecordTargetOf(chosen.name, chosen.filter);
  // Only the folder of the chosen name is used: "/dane/rekord.sr" logs into "/dane", with
  // pomiary.csv there.
  const std::filesystem::path folder =
      std::filesystem::path(target.fileName.toStdString()).parent_path();
  capture::LogSettings settings{folder, target.format, folder / "pomiary.csv",
                                units_.UnitsOf(state_)};
  log_ = std::make_unique<capture::RecordLog>(settings);  // throws why it cannot
  folder_ = QString::fromStdString(folder.string());
  action_.setChecked(true);
  // Made at the first start and reused later, so StopRequested is connected just once.
  if (!window_) {
    window_ = std::make_unique<LoggingWindow>(&mainWindow_);
    KeepBeside(*window_, mainWindow_);
    connect(window_.get(), &LoggingWindow::StopRequested, this,
            [this] { Stop(std::nullopt, true); });
  }
  ShowCounts();  // placed with its text
  window_->show();
  // Four times a second; the tick also finds a write failure when no further record comes.
  shown_.start(250);
}

void RecordLogging::RecordTaken() {
  if (!log_ || !state_.record) return;
  capture::KeptRecord kept = capture::KeptRecordOf(state_, *state_.record);
  kept.units = units_.UnitsOf(state_);  // as the record was taken, range and all
  log_->Keep(std::move(kept));
  // A failure is handled at once; ordinary counts wait for the timer.
  if (log_->Failure()) ShowCounts();
}

void RecordLogging::ShowCounts() {
  if (!log_) return;
  if (const auto failure = log_->Failure()) {
    Stop(failure->file.filename().string() + ": " + failure->reason);
    return;
  }
  if (window_) window_->ShowCounts(folder_, log_->Written(), log_->Dropped());
}

// With `why` the error box shows, whatever tellCounts says; with neither, logging ends without a
// box.
void RecordLogging::Stop(const std::optional<std::string>& why, bool tellCounts) {
  shown_.stop();
  action_.setChecked(false);
  // Taken out first: closing the logging window asks for the stop once more.
  const std::unique_ptr<capture::RecordLog> log = std::move(log_);
  // The nested call from window_->close() returns here, so the operator gets one box, not two. The
  // local log stays alive to the end, as its counts are still read for that box.
  if (!log) return;
  log->Drain();
  if (window_) {
    window_->ShowCounts(folder_, log->Written(), log->Dropped());
    window_->close();
  }
  if (why) {
    dialogs_.ShowError("Zapis rekordow zatrzymany: " + *why);
  } else if (tellCounts) {
    dialogs_.ShowInformation(
        QStringLiteral("Zapis rekordow zatrzymany.\nZapisane rekordy: %1\nPominiete (dysk nie "
                       "nadazal): %2\nFolder: %3")
            .arg(log->Written())
            .arg(log->Dropped())
            .arg(folder_)
            .toStdString());
  }
}

}  // namespace ui
