// oscyloskop-capture's loop on the simulated card: records of 512 samples after the trigger
// (1024 kept) taken back to back, without writing (arg 0) and kept as .sr files on a tmpfs
// (arg 1); and its resident memory after 10 and 10000 kept records.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "acquisition/record_taker.h"
#include "capture/record_log.h"
#include "card/control_word.h"
#include "card/simulated/simulated_card.h"

namespace {

// A card clock on which every capture has finished by the time it is asked.
class FinishedClock final : public card::Clock {
 public:
  std::int64_t NowNs() const override { return now_ += 1'000'000'000; }

 private:
  mutable std::int64_t now_ = 0;
};

std::filesystem::path ScratchFolder() {
  const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  const auto folder = base / ("oscyloskop-capture-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Loop {
  FinishedClock clock;
  card::SimulatedCard card{clock};
  std::atomic<bool> stop{false};
  acquisition::RecordTaker taker{card, card::SimulatedCard::kDefaultBase,
                                 card::StartKonfig(127, 0, 1), 1023, stop};
  std::unique_ptr<acquisition::SampleBuffers> buffers =
      std::make_unique<acquisition::SampleBuffers>();

  capture::KeptRecord Next() { return capture::KeptRecordOf(*buffers, *taker.Take(*buffers)); }
};

void BM_CaptureRecords(benchmark::State& state) {
  Loop loop;
  const bool writing = state.range(0) == 1;
  const auto folder = ScratchFolder();
  auto log = writing ? std::make_unique<capture::RecordLog>(
                           capture::LogSettings{folder, formats::Format::Sigrok, std::nullopt})
                     : nullptr;
  for (auto _ : state) {
    capture::KeptRecord record = loop.Next();
    if (log) log->Keep(std::move(record));
    benchmark::DoNotOptimize(record);
  }
  if (log) {
    log->Drain();
    state.counters["dropped"] = static_cast<double>(log->Dropped());
  }
  log.reset();
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(writing ? ".sr to tmpfs" : "no writing");
}
BENCHMARK(BM_CaptureRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CaptureMemory(benchmark::State& state) {
  for (auto _ : state) {
    Loop loop;
    const auto folder = ScratchFolder();
    capture::RecordLog log({folder, formats::Format::Sigrok, std::nullopt});
    long after10 = 0;
    for (int i = 1; i <= 10000; ++i) {
      log.Keep(loop.Next());
      if (i % 64 == 0) log.Drain();  // keep every record: the disk is not the subject here
      if (i == 10) {
        log.Drain();
        after10 = ResidentKiB();
      }
    }
    log.Drain();
    state.counters["rss_kib_after_10"] = static_cast<double>(after10);
    state.counters["rss_kib_after_10000"] = static_cast<double>(ResidentKiB());
    state.counters["written"] = static_cast<double>(log.Written());
    std::filesystem::remove_all(folder);
  }
}
BENCHMARK(BM_CaptureMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
