// Reading a record through the port interface, and the wait for the card in the cycle.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "acquisition/acquisition_cycle.h"
#include "acquisition/readout.h"
#include "acquisition/scope_state.h"
#include "bench/bench_records.h"
#include "card/control_word.h"
#include "card/simulated/clock.h"
#include "card/simulated/simulated_card.h"

namespace {

using bench::kBase;

void BM_ReadSampleMemory(benchmark::State& state) {
  const auto lastIndex = static_cast<std::uint16_t>(state.range(0));
  bench::CompletedCapture capture;
  acquisition::SampleBuffers buffers;
  for (auto _ : state) {
    acquisition::ReadSampleMemory(capture.card, kBase, buffers, lastIndex);
    benchmark::DoNotOptimize(buffers.Inp1[0]);
  }
  const double words = static_cast<double>(state.iterations()) * (lastIndex + 2);
  // Shown as time per word.
  state.counters["per_word"] =
      benchmark::Counter(words, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadSampleMemory)->Arg(32767)->Unit(benchmark::kMicrosecond);

// A free-running view with nothing pending in its message queue.
class QuietView : public acquisition::AcquisitionView {
 public:
  bool LevelTriggerChecked() const override { return false; }
  bool ExternalTriggerChecked() const override { return false; }
  void ShowState(unsigned) override {}
  void ShowLive(std::int32_t, std::int32_t) override {}
  void SwitchOn(acquisition::TimerId) override {}
  void SwitchOff(acquisition::TimerId) override {}
  void PumpMessages() override {}
};

// Notes when plotting of a record begins.
class StampingChart : public acquisition::SampleChart {
 public:
  explicit StampingChart(const card::Clock& clock) : clock_(clock) {}
  void ClearSeries(int series) override {
    if (series == 0) plottingBeganNs = clock_.NowNs();
  }
  void AddPoint(int, double, std::uint32_t) override {}
  std::int64_t plottingBeganNs = 0;

 private:
  const card::Clock& clock_;
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// One 1 kHz record of 512 samples (about half a second) on the card's real clock: how long
// after the card finished the record began to be plotted (the wait, then the readout), and what
// share of a core the cycle used.
void BM_WaitForRecord(benchmark::State& state) {
  card::SteadyClock clock;
  card::SimulatedCard card(clock);
  acquisition::ScopeState scope;
  scope.CardBase = kBase;
  scope.konfig = card::StartKonfig(127, 7, 0);
  scope.LastIndex = 511;
  QuietView view;
  StampingChart chart(clock);
  acquisition::AcquisitionCycle cycle(scope, card, chart, view);
  double delayMs = 0, cpuShare = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds();
    const auto before = std::chrono::steady_clock::now();
    cycle.Timer1Timer();
    const auto after = std::chrono::steady_clock::now();
    const std::optional<std::int64_t> completedNs = card.completionNs();
    state.PauseTiming();
    const double wall = std::chrono::duration<double>(after - before).count();
    cpuShare += (ProcessCpuSeconds() - cpuBefore) / wall;
    if (completedNs) delayMs += (chart.plottingBeganNs - *completedNs) * 1e-6;
    state.ResumeTiming();
  }
  state.counters["noticed_after_ms"] = delayMs / static_cast<double>(state.iterations());
  state.counters["core_share"] = cpuShare / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaitForRecord)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// An armed card that never triggers: the share of a core an endless wait costs.
void BM_EndlessWait(benchmark::State& state) {
  card::SteadyClock clock;
  card::SimulatedCard card(clock);
  card::IssueCommand(card, kBase, card::StartKonfig(252, 7, 1) | card::kLevelTrigger,
                     card::CmdStartArm);
  acquisition::WaitPacer pacer;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    pacer.Begin();
    while (std::chrono::steady_clock::now() < end) {
      benchmark::DoNotOptimize(card.PortIn8(kBase) & card::kStateMask);
      pacer.BetweenRounds();
    }
    state.counters["core_share"] = (ProcessCpuSeconds() - cpuBefore) / 0.5;
  }
}
BENCHMARK(BM_EndlessWait)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
