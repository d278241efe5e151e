#include "ui/record_export.h"

#include <QFileInfo>

#include "card/control_word.h"
#include "card/runtime_error.h"

namespace ui {

RecordTarget RecordTargetOf(const QString& name, const QString& filter) {
  const bool semicolonFilter = filter.contains(QStringLiteral("srednik"));
  const formats::CsvFlavour flavour =
      semicolonFilter ? formats::CsvFlavour::Semicolon : formats::CsvFlavour::Comma;
  QString fileName = name;
  if (QFileInfo(name).suffix().isEmpty()) {
    const int star = filter.indexOf(QStringLiteral("(*."));
    const QString extension =
        star >= 0 ? filter.mid(star + 3, filter.indexOf(')', star) - star - 3) : "sr";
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

formats::RecordData RecordOnChart(const acquisition::ScopeState& state) {
  formats::RecordData record;
  const std::size_t samples =
      state.record ? state.record->samples : static_cast<std::size_t>(state.LastIndex) + 1;
  const std::size_t n = std::min(samples, state.Inp1.size());
  record.inp1.assign(state.Inp1.begin(), state.Inp1.begin() + static_cast<std::ptrdiff_t>(n));
  record.inp2.assign(state.Inp2.begin(), state.Inp2.begin() + static_cast<std::ptrdiff_t>(n));
  record.sampleRateHz = state.record ? state.record->sampleRateHz
                                     : card::SampleRateHz(card::RateCodeOf(state.konfig));
  return record;
}

formats::ChannelUnits UnitsOf(const acquisition::ScopeState& state,
                              const measurements::Calibration& calibration) {
  const bool inputRange =
      state.record ? state.record->inputRange : (state.konfig & card::kInputRange) != 0;
  return {measurements::UnitFor(calibration, inputRange, 0),
          measurements::UnitFor(calibration, inputRange, 1)};
}

}  // namespace ui
