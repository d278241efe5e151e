/*
 * Stores two volts-per-count factors and two probe factors as text under fixed INI keys. Loading
 * passes each text through PositiveNumber, so one unusable entry falls back by itself and leaves
 * the others intact. Saving writes the same keys, and LoadOperatorCalibration applies the loader
 * to the default path.
 */
#include "settings/calibration_file.h"

#include "settings/operator_calibration.h"

#include <QSettings>
#include <QStandardPaths>
#include <cmath>

namespace settings {
namespace {

constexpr const char* kRangeKeys[2] = {"zakres_wylaczony/wolty_na_kod",
                                       "zakres_wlaczony/wolty_na_kod"};
constexpr const char* kProbeKeys[2] = {"sonda/INP1", "sonda/INP2"};

}  // namespace

std::optional<double> PositiveNumber(const QString& text) {
  QString plain = text.trimmed();
  plain.replace(',', '.');
  bool ok = false;
  const double value = plain.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

QString DefaultCalibrationFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/oscyloskop/kalibracja.ini");
}

measurements::Calibration LoadCalibration(const QString& file) {
  const QSettings stored(file, QSettings::IniFormat);
  measurements::Calibration calibration;
  for (std::size_t i = 0; i < 2; ++i) {
    calibration.voltsPerCount[i] = PositiveNumber(stored.value(kRangeKeys[i]).toString());
    // An unusable range factor stays unset, whereas a probe factor becomes 1.0.
    calibration.probe[i] = PositiveNumber(stored.value(kProbeKeys[i]).toString()).value_or(1.0);
  }
  return calibration;
}

measurements::Calibration LoadOperatorCalibration() {
  return LoadCalibration(DefaultCalibrationFile());
}

bool SaveCalibration(const QString& file, const measurements::Calibration& calibration) {
  QSettings stored(file, QSettings::IniFormat);
  for (std::size_t i = 0; i < 2; ++i) {
    if (calibration.voltsPerCount[i]) {
      stored.setValue(kRangeKeys[i], QString::fromStdString(measurements::NumberText(
                                         *calibration.voltsPerCount[i], 12)));
    } else {
      // Without the removal, an earlier factor would return at the next load.
      stored.remove(kRangeKeys[i]);
    }
    stored.setValue(kProbeKeys[i],
                    QString::fromStdString(measurements::NumberText(calibration.probe[i], 12)));
  }
  // QSettings defers its writes; sync forces them now so that status can report a failure.
  stored.sync();
  return stored.status() == QSettings::NoError;
}

}  // namespace settings
