// The spectrum of both channels of a full-length record with the window, the units and the
// converter figures (peak search included): what the spectrum window does after each record.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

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

// The peak search alone on the spectrum of a strong tone between bins in a count of noise, for
// each window (0 rectangular .. 4 flat-top): every side lobe and leakage maximum above the noise
// is weighed against the tone's leakage, most of them with the rectangular and Hamming windows.
void BM_HighestPeaks(benchmark::State& state) {
  constexpr std::size_t kSamples = 32768;
  std::mt19937 seed(5);
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> x(kSamples);
  for (std::size_t n = 0; n < kSamples; ++n) {
    x[n] = std::round(
        1800 * std::sin(2 * std::numbers::pi * 1234.37 * static_cast<double>(n) / kSamples + 0.3) +
        noise(seed));
  }
  spectrum::SpectrumAnalyzer analyzer;
  const auto s = analyzer.Of(x, 1, 1e6, static_cast<spectrum::WindowFunction>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(spectrum::HighestPeaks(s, 10));
}
BENCHMARK(BM_HighestPeaks)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
