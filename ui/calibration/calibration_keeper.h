// The operator's calibration: kept in its file, changed through "Kalibracja...", and the units
// a record is shown and kept in (a played file's own units when it names volts).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "acquisition/scope_state.h"
#include "formats/record_data.h"
#include "measurements/units.h"
#include "ui/tool_frame/guard.h"

class QWidget;

namespace ui {

class CalibrationKeeper : public QObject {
  Q_OBJECT

 public:
  // Loads the calibration from the operator's configuration folder.
  CalibrationKeeper(QWidget& window, Guard guard);

  // Where the calibration is kept; loads it from there.
  void SetFile(const QString& file);
  const measurements::Calibration& calibration() const { return calibration_; }

  // "Kalibracja...": the dialog, and what it takes saved; a file that cannot be written is
  // said with its name.
  void Ask();

  // The units of the record in `state`: the played file's when it names volts, else the
  // calibration's for the input range the record was taken with.
  formats::ChannelUnits UnitsOf(const acquisition::ScopeState& state) const;
  void SetPlayedUnits(const formats::ChannelUnits& units);
  std::optional<formats::ChannelUnits> PlayedUnits() const { return playedUnits_; }

 signals:
  void Changed();

 private:
  QWidget& window_;
  Guard guard_;
  QString file_;
  measurements::Calibration calibration_;
  std::optional<formats::ChannelUnits> playedUnits_;
};

}  // namespace ui
