/*
 * Saves the chart's record once, in a straight line: check, ask, collect data and units, add the
 * math trace, write. A cancelled dialog returns quietly; failures leave as exceptions for the
 * caller to show.
 */
#include "ui/records/record_saving.h"

#include <QMessageBox>

#include "capture/kept_record.h"
#include "errors/runtime_error.h"
#include "formats/record_file.h"
#include "traces/math_trace.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/dialogs/operator_dialogs.h"
#include "ui/dialogs/record_target.h"
#include "ui/tool_frame/chart_content.h"
#include "ui/tool_frame/no_record.h"

namespace ui {

void SaveRecordAs(const acquisition::ScopeState& state, OperatorDialogs& dialogs,
                  const CalibrationKeeper& calibration, const ChartContent& content) {
  // Checked before the dialog, so that nobody picks a name for nothing.
  if (!state.record) throw errors::RuntimeError(kNoRecordYet);
  const ChosenFile chosen = dialogs.AskRecordFileName();
  if (chosen.name.isEmpty()) return;
  const RecordTarget target = RecordTargetOf(chosen.name, chosen.filter);
  formats::RecordData record = capture::RecordOnChart(state);
  const formats::ChannelUnits units = calibration.UnitsOf(state);
  // Comes after the units, which AddMathColumn takes, and changes only the local record, not the
  // state.
  if (const auto math = content.ShownMathOperation()) traces::AddMathColumn(record, units, *math);
  formats::SaveRecordFile(target.fileName, record, units, target.format);
}

}  // namespace ui
