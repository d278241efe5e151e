// The operator's calibration: kept between runs in the operator's configuration folder, and
// edited in a small dialog from the chart's menu.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "measurements/units.h"

class QLineEdit;

namespace ui {

// <configuration folder>/oscyloskop/kalibracja.ini (~/.config unless XDG_CONFIG_HOME says).
QString DefaultCalibrationFile();

// The calibration in `file`; unset (counts) where the file has nothing or nothing usable.
measurements::Calibration LoadCalibration(const QString& file);
// Writes it there; returns false when it could not be written.
bool SaveCalibration(const QString& file, const measurements::Calibration& calibration);

// Volts per count for each input range (empty: counts) and each channel's probe factor.
class CalibrationDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CalibrationDialog(const measurements::Calibration& calibration,
                             QWidget* parent = nullptr);

  // What the fields say, when all of them are valid.
  std::optional<measurements::Calibration> Entered() const;

  QLineEdit* VoltsPerCountField(int range) const { return voltsPerCount_[range]; }
  QLineEdit* ProbeField(int channel) const { return probe_[channel]; }

 private:
  void CheckFields();

  QLineEdit* voltsPerCount_[2]{};
  QLineEdit* probe_[2]{};
};

}  // namespace ui
