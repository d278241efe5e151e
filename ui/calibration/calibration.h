// The calibration dialog of the chart's menu; the calibration is kept by settings/.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "measurements/units.h"

class QLineEdit;

namespace ui {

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
