// A full-length record turned into each file format's bytes (what "Zapisz rekord jako..." and
// oscyloskop-record convert write).
#include <benchmark/benchmark.h>

#include "bench/bench_records.h"
#include "formats/record_file.h"

namespace {

void BM_ExportRecord(benchmark::State& state) {
  // The record is built once, before the loop, so neither the simulated capture nor the copies
  // into it are timed.
  const auto buffers = bench::SimulatedRecord(32767);
  formats::RecordData record;
  record.inp1.assign(buffers->Inp1.begin(), buffers->Inp1.end());
  record.inp2.assign(buffers->Inp2.begin(), buffers->Inp2.end());
  // Matches the 1 MHz that SimulatedRecord captures at when no rate code is given.
  record.sampleRateHz = 1e6;
  const auto format = static_cast<formats::Format>(state.range(0));
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray file = formats::RecordBytes(record, {}, format);
    bytes = file.size();
    benchmark::DoNotOptimize(file.constData());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  // The argument is both the Format value cast above and the index here, so the names must follow
  // the enumerators' order and cover 0 to 4.
  static const char* const kNames[] = {"sr", "csv comma", "csv semicolon", "wav", "txt"};
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_ExportRecord)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
