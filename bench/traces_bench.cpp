// The traces that are not an input: a record into the running average, and XY redrawn.
#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include "bench/bench_records.h"
#include "traces/record_average.h"
#include "traces/xy_trace.h"
#include "ui/xy/xy_window.h"

namespace {

// A 2 x 32768 record into an average that is full (linear: the oldest of N leaves) or
// exponential.
void BM_AverageRecord(benchmark::State& state) {
  const auto buffers = bench::SimulatedRecord(32767);
  const std::span<const std::int32_t> inp1(buffers->Inp1.data(), 32768);
  const std::span<const std::int32_t> inp2(buffers->Inp2.data(), 32768);
  traces::RecordAverage average;
  average.Set(state.range(0) == 0 ? traces::AverageMode::Linear : traces::AverageMode::Exponential,
              static_cast<int>(state.range(1)));
  for (int r = 0; r < state.range(1); ++r) average.Add(inp1, inp2, "1kHz");
  for (auto _ : state) {
    average.Add(inp1, inp2, "1kHz");
    benchmark::DoNotOptimize(average.Values()[0].data());
  }
  state.SetLabel(state.range(0) == 0 ? "linear" : "exponential");
}
BENCHMARK(BM_AverageRecord)
    ->Args({0, 16})
    ->Args({0, 256})
    ->Args({1, 16})
    ->Unit(benchmark::kMillisecond);

// XY of a 32768-sample record's two channels, drawn on the XY window's chart: one record, and
// the last four fading.
void BM_XyRedraw(benchmark::State& state) {
  const auto buffers = bench::SimulatedRecord(32767);
  const std::vector<double> x(buffers->Inp1.begin(), buffers->Inp1.end());
  const std::vector<double> y(buffers->Inp2.begin(), buffers->Inp2.end());
  traces::XyPersistence persistence;
  persistence.SetRecords(static_cast<int>(state.range(0)));
  ui::XyWindow window;
  window.resize(640, 560);
  window.show();
  for (int r = 0; r < state.range(0); ++r) persistence.Add(traces::XyPairs(x, y));
  for (auto _ : state) {
    persistence.Add(traces::XyPairs(x, y));
    window.Show(persistence.Frames(), "INP1", "INP2", {});
    window.Chart()->replot(QCustomPlot::rpImmediateRefresh);
  }
  state.SetItemsProcessed(state.iterations() * 32768);
}
BENCHMARK(BM_XyRedraw)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
