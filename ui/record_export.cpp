/*
 * Turns a dialog's answer into a file name and format, and reads the chart's record and its units
 * out of the scope state. RecordOnChart and UnitsOf both go through SettingsOnChart, so values and
 * units rest on the same settings.
 */
#include "ui/record_export.h"

#include <QFileInfo>

#include "capture/record_log.h"
#include "card/runtime_error.h"

namespace ui {

RecordTarget RecordTargetOf(const QString& name, const QString& filter) {
  // Of kRecordFilters only the semicolon CSV has this word; the others give Comma.
  const bool semicolonFilter = filter.contains(QStringLiteral("srednik"));
  const formats::CsvFlavour flavour =
      semicolonFilter ? formats::CsvFlavour::Semicolon : formats::CsvFlavour::Comma;
  QString fileName = name;
  if (QFileInfo(name).suffix().isEmpty()) {
    // Takes what stands between "(*." and ")": with "WAV, 32-bitowe float (*.wav)" the name
    // "rekord" becomes "rekord.wav". A filter without such a pattern gives "sr".
    const int star = filter.indexOf(QStringLiteral("(*."));
    const QString extension =
        star >= 0 ? filter.mid(star + 3, filter.indexOf(')', star) - star - 3) : "sr";
    // "rekord." has an empty suffix too; without this it would become "rekord..sr".
    if (fileName.endsWith('.')) fileName.chop(1);
    fileName += '.' + extension;
  }
  const auto format = formats::FormatOfFile(fileName.toStdString(), flavour);
  if (!format) {
    throw card::RuntimeError("Nieznany format rekordu \"." +
                             QFileInfo(fileName).suffix().toLower().toStdString() +
                             "\": zapisz jako .sr, .csv, .wav albo .txt");
  }
  return {fileName, *format};
}

namespace {

// How the record in the buffers was taken: its own settings, or, before the loop has taken one,
// the controls' (as "Zapisz wyniki" has them).
acquisition::RecordSettings SettingsOnChart(const acquisition::ScopeState& state) {
  // value_or has its argument evaluated first, so the controls' settings are worked out even when
  // a record exists.
  return state.record.value_or(acquisition::RecordSettingsOf(state.konfig, state.LastIndex, {}));
}

}  // namespace

formats::RecordData RecordOnChart(const acquisition::ScopeState& state) {
  return capture::KeptRecordOf(state, SettingsOnChart(state)).data;
}

formats::ChannelUnits UnitsOf(const acquisition::ScopeState& state,
                              const measurements::Calibration& calibration) {
  const bool inputRange = SettingsOnChart(state).inputRange;
  return measurements::UnitsFor(calibration, inputRange);
}

}  // namespace ui
