// Plotting a full record and repainting the chart once, offscreen, at the window's chart size.
#include <benchmark/benchmark.h>

#include "acquisition/readout.h"
#include "bench/bench_records.h"
#include "ui/scope_chart.h"

namespace {

void BM_PlotSamples(benchmark::State& state) {
  const auto lastIndex = static_cast<std::uint16_t>(state.range(0));
  ui::ScopeChart chart;
  chart.resize(529, 401);
  chart.show();
  const auto buffers = bench::SimulatedRecord(lastIndex);
  for (auto _ : state) {
    acquisition::PlotSamples(chart, *buffers, lastIndex);
    chart.replot(QCustomPlot::rpImmediateRefresh);
  }
  state.SetItemsProcessed(state.iterations() * (lastIndex + 1));
}
BENCHMARK(BM_PlotSamples)->Arg(511)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
