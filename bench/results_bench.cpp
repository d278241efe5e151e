// Saving a full-length record to the results file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "acquisition/sample_buffers.h"
#include "bench/bench_records.h"
#include "results/results_file.h"

namespace {

void BM_SaveResultsFile(benchmark::State& state) {
  const auto lastIndex = static_cast<std::uint16_t>(state.range(0));
  const auto buffers = bench::SimulatedRecord(lastIndex);
  // The process id keeps benchmarks running at the same time from sharing one file.
  const auto file = std::filesystem::temp_directory_path() /
                    ("oscyloskop-bench-" + std::to_string(getpid()) + ".txt");
  const QString name = QString::fromStdString(file.string());
  for (auto _ : state) {
    // Both spans hold lastIndex + 1 samples, 32768 for the registered 32767. Fetching the current
    // time and the system locale falls inside the timed loop.
    results::SaveResultsFile(
        name,
        {{buffers->Inp1.data(), lastIndex + 1u}, {buffers->Inp2.data(), lastIndex + 1u}, "1MHz"},
        QDateTime::currentDateTime(), QLocale::system());
  }
  // Must come before the removal, and throws if no file exists under that name.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove(file);
}
BENCHMARK(BM_SaveResultsFile)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
