// The operator's calibration, read from its usual place, for code that keeps clear of Qt.
#pragma once

#include "measurements/units.h"

namespace settings {

// LoadCalibration(DefaultCalibrationFile()): counts where the file has nothing usable.
measurements::Calibration LoadOperatorCalibration();

}  // namespace settings
