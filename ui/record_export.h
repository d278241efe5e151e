// "Zapisz rekord jako...": the record on the chart in a format other tools read.
#pragma once

#include <QString>
#include <optional>

#include "acquisition/scope_state.h"
#include "formats/record_file.h"
#include "measurements/units.h"

namespace ui {

// What the record menu's entries say before the loop has taken a record.
inline constexpr char kNoRecordYet[] = "Brak rekordu: nacisnij START";

inline constexpr char kRecordDialogTitle[] = "Zapisz rekord";
inline constexpr char kRecordDefaultName[] = "rekord.sr";
inline constexpr char kRecordFilters[] =
    "Sesja sigrok (*.sr);;CSV, przecinek i kropka dziesietna (*.csv);;"
    "CSV, srednik i przecinek dziesietny (*.csv);;WAV, 32-bitowe float (*.wav);;"
    "Plik wynikow (*.txt)";

struct RecordTarget {
  QString fileName;
  formats::Format format;
  friend bool operator==(const RecordTarget&, const RecordTarget&) = default;
};

// The file and format for a name chosen with one of kRecordFilters: a name without an extension
// takes the filter's; an extension decides the format (a CSV's flavour from a CSV filter, else
// comma). Throws card::RuntimeError naming the extension when no format has it.
RecordTarget RecordTargetOf(const QString& name, const QString& filter);

// The record in the buffers with the settings it was taken with (the controls' rate and
// LastIndex when the loop has taken none yet), in volts where the calibration says so.
formats::RecordData RecordOnChart(const acquisition::ScopeState& state);
formats::ChannelUnits UnitsOf(const acquisition::ScopeState& state,
                              const measurements::Calibration& calibration);

}  // namespace ui
