// The measurements of a full record; and the window's work per record of the loop, with the
// measurement window and the cursors off and on.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>

#include "bench/bench_records.h"
#include "card/startup.h"
#include "measurements/report.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/dialogs/operator_dialogs.h"
#include "ui/main_window/chart_tools.h"
#include "ui/main_window/tform1.h"
#include "ui/measurements/measurement_window.h"
#include "ui/measurements/measurements_presenter.h"
#include "ui/records/record_logging.h"
#include "ui/spectrum/spectrum_presenter.h"
#include "ui/traces/averaging_window.h"
#include "ui/traces/references_window.h"
#include "ui/traces/traces_presenter.h"
#include "ui/xy/xy_presenter.h"
#include "ui_tform1.h"

namespace {

// Both channels of a 32768-sample record at 1 kHz, where the simulated sine and square run
// through hundreds of periods, so every measurement is made.
void BM_MeasureRecord(benchmark::State& state) {
  const auto lastIndex = static_cast<std::uint16_t>(state.range(0));
  const auto buffers = bench::SimulatedRecord(lastIndex, 7);
  const std::size_t n = lastIndex + 1u;
  int periods = 0;
  for (auto _ : state) {
    const auto report =
        measurements::MeasureRecord({buffers->Inp1.data(), n}, {buffers->Inp2.data(), n}, 1e3);
    periods = report.channels[0].periods + report.channels[1].periods;
    benchmark::DoNotOptimize(report.channels[0].frequency);
  }
  state.counters["periods"] = periods;
  state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_MeasureRecord)->Arg(32767)->Unit(benchmark::kMillisecond);

// A card clock on which every capture has finished by the time it is asked.
class FinishedClock final : public card::Clock {
 public:
  std::int64_t NowNs() const override { return now_ += 1'000'000'000; }

 private:
  mutable std::int64_t now_ = 0;
};

class SilentDialogs final : public ui::OperatorDialogs {
 public:
  void ShowError(const std::string&) override {}
  void ShowHelp() override {}
  ui::ChosenFile AskPictureFileName() override { return {}; }
};

// One cycle of the loop as Timer1 runs it (start, wait, 32768 samples read, plotted, and the
// window's update), then the chart repainted: without (arg 0) and with (arg 1) the measurement
// window open and the cursors shown, or (arg 2) the spectrum window open. items_per_second is
// records per second of that work.
void BM_LoopRecord(benchmark::State& state) {
  QStandardPaths::setTestModeEnabled(true);
  FinishedClock clock;
  card::SimulatedCard card(clock);
  card::FixedLocator locator(card, card::SimulatedCard::kDefaultBase);
  SilentDialogs dialogs;
  ui::Tform1 form(card, locator, dialogs);
  form.show();
  form.state().LastIndex = 32767;
  ui::ScopeChart& chart = *form.controls().Chart1;
  if (state.range(0) == 1) {
    form.Tools().Measurements().Entry()->setChecked(true);
    form.Tools().ShowCursors(true);
  }
  if (state.range(0) == 2) form.Tools().Spectrum().Entry()->setChecked(true);
  if (state.range(0) >= 3) {
    // Averaging (in place of the live traces, or beside them), the math trace and two
    // references of the first record.
    form.Timer1Timer();
    ui::TracesPresenter& traces = form.Tools().Traces();
    traces.AveragingEntry()->setChecked(true);
    if (state.range(0) == 4) traces.Averaging()->PlaceBox()->setCurrentIndex(1);
    traces.MathEntry()->setChecked(true);
    traces.ReferencesEntry()->setChecked(true);
    traces.References()->TakeButton()->click();
    traces.References()->TakeButton()->click();
    traces.ReferencesEntry()->setChecked(false);
  }
  for (auto _ : state) {
    form.Timer1Timer();
    chart.replot(QCustomPlot::rpImmediateRefresh);
    QCoreApplication::processEvents();  // the measurement window repainted too
  }
  form.Timer1().SwitchOff();
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(state.range(0) == 1   ? "measurements and cursors"
                 : state.range(0) == 2 ? "spectrum window"
                 : state.range(0) == 3 ? "average in place, math trace and two references"
                 : state.range(0) == 4 ? "average beside, math trace and two references"
                                       : "plain");
}
BENCHMARK(BM_LoopRecord)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
