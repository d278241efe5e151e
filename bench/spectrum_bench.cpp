// The spectrum of both channels of a full-length record with the window, the units and the
// converter figures (peak search included): what the spectrum window does after each record.
#include <benchmark/benchmark.h>

#include "bench/bench_records.h"
#include "spectrum/converter_figures.h"

namespace {

void BM_Spectrum(benchmark::State& state) {
  const auto buffers = bench::SimulatedRecord(32767);
  const std::span<const std::int32_t> inp1(buffers->Inp1.data(), 32768);
  const std::span<const std::int32_t> inp2(buffers->Inp2.data(), 32768);
  spectrum::SpectrumAnalyzer analyzer;
  for (auto _ : state) {
    for (const auto channel : {inp1, inp2}) {
      const auto s = analyzer.Of(channel, 0.005, 1e6, spectrum::WindowFunction::BlackmanHarris);
      benchmark::DoNotOptimize(spectrum::FiguresOf(
          channel, 0.005, 1e6, spectrum::WindowFunction::BlackmanHarris, analyzer));
      benchmark::DoNotOptimize(spectrum::HighestPeaks(s, 10));
    }
  }
}
BENCHMARK(BM_Spectrum)->Unit(benchmark::kMillisecond);

}  // namespace
