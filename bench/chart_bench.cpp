// Plotting a full record and repainting the chart once, offscreen, at the window's chart size;
// the chart of a full record exported as a picture.
#include <benchmark/benchmark.h>

#include "acquisition/readout.h"
#include "bench/bench_records.h"
#include "ui/chart/chart_picture.h"
#include "ui/chart/scope_chart.h"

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

// The picture of a plotted 32768-sample record: PNG at twice the resolution (arg 0) or PDF
// vectors (arg 1). The counter "bytes" is the file's size.
void BM_ExportChart(benchmark::State& state) {
  ui::ScopeChart chart;
  chart.resize(529, 401);
  chart.show();
  acquisition::PlotSamples(chart, *bench::SimulatedRecord(32767), 32767);
  chart.replot(QCustomPlot::rpImmediateRefresh);
  const bool pdf = state.range(0) == 1;
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray picture = pdf ? ui::ChartPdf(chart) : ui::ChartPng(chart);
    bytes = picture.size();
    benchmark::DoNotOptimize(picture.constData());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(pdf ? "PDF" : "PNG");
}
BENCHMARK(BM_ExportChart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
