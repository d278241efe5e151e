// Memory after many full-length records must equal memory after a few: nothing accumulates.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>

#include "acquisition/readout.h"
#include "bench/bench_records.h"
#include "ui/chart/scope_chart.h"

namespace {

// The second number in statm counts resident pages; with 4096-byte pages, 500 of them give 500 * 4
// = 2000 KiB.
long ResidentKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_MemoryAfterRecords(benchmark::State& state) {
  ui::ScopeChart chart;
  chart.resize(529, 401);
  chart.show();
  const auto buffers = bench::SimulatedRecord(32767);
  // Replots the same buffers each time, so any growth comes from plotting and repainting, not from
  // reading the card.
  const auto record = [&] {
    acquisition::PlotSamples(chart, *buffers, 32767);
    chart.replot(QCustomPlot::rpImmediateRefresh);
  };
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) record();
    const long after10 = ResidentKiB();
    // Starts at 10 because the baseline's plots count too: 10 + 990 = 1000 in all.
    for (int i = 10; i < 1000; ++i) record();
    const long after1000 = ResidentKiB();
    state.counters["rss_kib_after_10"] = static_cast<double>(after10);
    state.counters["rss_kib_after_1000"] = static_cast<double>(after1000);
    state.counters["growth_kib"] = static_cast<double>(after1000 - after10);
  }
}
// One iteration only: a second would take its baseline from a chart already plotted 1000 times.
BENCHMARK(BM_MemoryAfterRecords)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
