/*
 * Holds the calibration in use together with the file it belongs to. Ask opens the dialog and,
 * once it is accepted, takes the entered values, saves them and emits Changed, all inside the
 * guard, so a failed save throws there.
 */
#include "ui/calibration/calibration_keeper.h"

#include "capture/kept_record.h"
#include "errors/runtime_error.h"
#include "settings/calibration_file.h"
#include "ui/calibration/calibration.h"

namespace ui {

CalibrationKeeper::CalibrationKeeper(QWidget& window, Guard guard)
    : QObject(&window), window_(window), guard_(std::move(guard)) {
  file_ = settings::DefaultCalibrationFile();
  calibration_ = settings::LoadCalibration(file_);
}

void CalibrationKeeper::SetFile(const QString& file) {
  file_ = file;
  calibration_ = settings::LoadCalibration(file);
  emit Changed();
}

void CalibrationKeeper::Ask() {
  auto* dialog = new CalibrationDialog(calibration_, &window_);
  // open() returns at once, so the dialog lives on the heap, deletes itself on closing and reports
  // through accepted.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    guard_([this, dialog] {
      if (const auto entered = dialog->Entered()) {
        calibration_ = *entered;
        if (!settings::SaveCalibration(file_, calibration_)) {
          throw errors::RuntimeError("Nie mozna zapisac kalibracji w " + file_.toStdString());
        }
        emit Changed();
      }
    });
  });
  dialog->open();
}

formats::ChannelUnits CalibrationKeeper::UnitsOf(const acquisition::ScopeState& state) const {
  // UnitsOnChart is evaluated even when played units win, as value_or takes a ready argument.
  return playedUnits_.value_or(capture::UnitsOnChart(state, calibration_));
}

void CalibrationKeeper::SetPlayedUnits(const formats::ChannelUnits& units) {
  if (units[0].volts() || units[1].volts()) playedUnits_ = units;
}

}  // namespace ui
