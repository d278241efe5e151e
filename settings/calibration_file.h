// The operator's calibration between runs: <configuration folder>/oscyloskop/kalibracja.ini
// (~/.config unless XDG_CONFIG_HOME says otherwise).
#pragma once

#include <QString>

#include "measurements/units.h"

namespace settings {

QString DefaultCalibrationFile();

// The calibration in `file`; unset (counts) where the file has nothing or nothing usable.
measurements::Calibration LoadCalibration(const QString& file);
// Writes it there; returns false when it could not be written.
bool SaveCalibration(const QString& file, const measurements::Calibration& calibration);

// A positive, finite number in either decimal form ("0,005" or "0.005").
std::optional<double> PositiveNumber(const QString& text);

}  // namespace settings
