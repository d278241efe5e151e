// "Zapisz rekord jako...": the record on the chart in the format the operator chooses.
#pragma once

#include "acquisition/scope_state.h"

namespace ui {

class CalibrationKeeper;
class ChartContent;
class OperatorDialogs;

// Asks for the file (a dialog), then writes the record in its units, with the math trace shown
// as a column of its own where the format has room for one. Throws errors::RuntimeError with the
// message the operator reads: no record yet, an unknown extension, a file not written.
void SaveRecordAs(const acquisition::ScopeState& state, OperatorDialogs& dialogs,
                  const CalibrationKeeper& calibration, const ChartContent& content);

}  // namespace ui
