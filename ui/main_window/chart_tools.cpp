/*
 * Creates the tools behind the chart's menu, connects them and passes events on to them. Traces
 * are made early because the measurements, spectrum and XY presenters receive a reference to them,
 * and the calibration comes before all of these. Menu choices run through guard_, new records
 * arrive by RecordTaken, and Close shuts the views before it stops the logging.
 */
#include "ui/main_window/chart_tools.h"

#include <QMenu>

#include "ui/chart/chart_picture.h"
#include "ui/chart/scope_chart.h"
#include "ui/dialogs/operator_dialogs.h"
#include "ui/main_window/chart_menu.h"
#include "ui/measurements/measurements_presenter.h"
#include "ui/records/record_logging.h"
#include "ui/records/record_saving.h"
#include "ui/spectrum/spectrum_presenter.h"
#include "ui/tool_frame/window_placement.h"
#include "ui/traces/traces_presenter.h"
#include "ui/xy/xy_presenter.h"

namespace ui {

// Members are initialised in the order the header declares them, not in the order written here.
// Calibration and traces must therefore stay declared ahead of the presenters that dereference
// them, and views_ after the pointers it copies.
ChartTools::ChartTools(QWidget& window, const acquisition::ScopeState& state, ScopeChart& chart,
                       OperatorDialogs& dialogs, const Guard& guard)
    : QObject(&window),
      window_(window),
      state_(state),
      chart_(chart),
      dialogs_(dialogs),
      guard_(guard),
      calibration_(new CalibrationKeeper(window, guard)),
      traces_(new TracesPresenter(window, state, chart, *calibration_, dialogs)),
      measurements_(new MeasurementsPresenter(window, state, chart, *calibration_, *traces_)),
      logging_(new RecordLogging(window, dialogs, state, *calibration_, guard)),
      spectrum_(new SpectrumPresenter(window, state, *calibration_, *traces_)),
      xy_(new XyPresenter(window, state, *calibration_, *traces_)),
      views_{traces_, measurements_, xy_, spectrum_} {
  // The tool windows rather cover the chart than the controls beside and below it.
  SetCoverable(window, chart);
  // Switching the math trace restarts the spectrum, whereas a change of traces, calibration or
  // cursors updates the measurements without waiting for the next record.
  connect(traces_, &TracesPresenter::MathSwitched, spectrum_, &SpectrumPresenter::Restart);
  connect(traces_, &TracesPresenter::TracesChanged, measurements_, &MeasurementsPresenter::Update);
  connect(calibration_, &CalibrationKeeper::Changed, measurements_, &MeasurementsPresenter::Update);
  connect(&chart, &ScopeChart::CursorsMoved, measurements_, &MeasurementsPresenter::Update);
}

ChartTools::~ChartTools() = default;

QMenu& ChartTools::Menu() {
  // Made once and then reused, so the cursors entry keeps its check mark between openings.
  if (!menu_) {
    // Wraps a member function so that it runs inside guard_, since the handlers can throw
    // errors::RuntimeError.
    const auto guarded = [this](void (ChartTools::*handler)()) {
      return [this, handler] { guard_([&] { (this->*handler)(); }); };
    };
    // The values fill ChartMenuEntries by position. The seven actions in a row have the same type,
    // so swapping two would still compile; keep the order of the struct.
    menu_ = MakeChartMenu(
        &window_, {guarded(&ChartTools::SavePicture), guarded(&ChartTools::CopyPicture),
                   guarded(&ChartTools::SaveRecord), logging_->Entry(), measurements_->Entry(),
                   spectrum_->Entry(), traces_->AveragingEntry(), traces_->MathEntry(),
                   traces_->ReferencesEntry(), xy_->Entry(),
                   [this](bool shown) { guard_([this, shown] { ShowCursors(shown); }); },
                   [this] { guard_([this] { calibration_->Ask(); }); }});
  }
  return *menu_;
}

void ChartTools::ShowMenu(const QPoint& globalPosition) {
  Menu().popup(globalPosition);
}

void ChartTools::SavePicture() {
  const ChosenFile chosen = dialogs_.AskPictureFileName();
  // An empty name means the operator cancelled, and nothing is saved.
  if (!chosen.name.isEmpty()) SaveChartPicture(chart_, PictureTargetOf(chosen.name, chosen.filter));
}

void ChartTools::CopyPicture() {
  CopyChartPicture(chart_);
}

void ChartTools::SaveRecord() {
  SaveRecordAs(state_, dialogs_, *calibration_, *traces_);
}

void ChartTools::ShowCursors(bool shown) {
  chart_.SetCursorsShown(shown);
  // Updates the measurements at once, because switching the cursors is a separate step from the
  // CursorsMoved signal.
  measurements_->Update();
}

void ChartTools::RecordTaken() {
  // The traces come first in views_, so they have handled the new record before the views that
  // draw on them.
  for (ToolPresenter* view : views_) view->RecordTaken();
  logging_->RecordTaken();
}

void ChartTools::Close() {
  for (ToolPresenter* view : views_) view->Close();
  // Stopped with no value as its argument, after the views are closed.
  logging_->Stop(std::nullopt);  // what is queued is written first
}

}  // namespace ui
