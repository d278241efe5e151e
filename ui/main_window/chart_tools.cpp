#include "ui/main_window/chart_tools.h"

#include "ui/chart/scope_chart.h"
#include "ui/measurements/measurements_presenter.h"
#include "ui/records/record_logging.h"
#include "ui/spectrum/spectrum_presenter.h"
#include "ui/traces/traces_presenter.h"
#include "ui/xy/xy_presenter.h"

namespace ui {

ChartTools::ChartTools(QWidget& window, const acquisition::ScopeState& state, ScopeChart& chart,
                       OperatorDialogs& dialogs, const Guard& guard)
    : QObject(&window),
      calibration_(new CalibrationKeeper(window, guard)),
      traces_(new TracesPresenter(window, state, chart, *calibration_, dialogs)),
      measurements_(new MeasurementsPresenter(window, state, chart, *calibration_, *traces_)),
      logging_(new RecordLogging(window, dialogs, state, *calibration_, guard)),
      spectrum_(new SpectrumPresenter(window, state, *calibration_, *traces_)),
      xy_(new XyPresenter(window, state, *calibration_, *traces_)) {
  connect(traces_, &TracesPresenter::MathSwitched, spectrum_, &SpectrumPresenter::Restart);
  connect(traces_, &TracesPresenter::TracesChanged, measurements_, &MeasurementsPresenter::Update);
  connect(calibration_, &CalibrationKeeper::Changed, measurements_, &MeasurementsPresenter::Update);
  connect(&chart, &ScopeChart::CursorsMoved, measurements_, &MeasurementsPresenter::Update);
}

void ChartTools::RecordTaken() {
  traces_->RecordTaken();  // first: the others take its average and math trace
  measurements_->RecordTaken();
  xy_->RecordTaken();
  spectrum_->RecordTaken();
  logging_->RecordTaken();
}

void ChartTools::Close() {
  measurements_->Close();
  spectrum_->Close();
  traces_->Close();
  xy_->Close();
  logging_->Stop(std::nullopt);  // what is queued is written first
}

}  // namespace ui
