// oscyloskop-capture's loop on the simulated card, records of 512 samples after the trigger
// (1024 kept): taken back to back without writing; kept through the writer thread into a real
// folder as fast as the card gives them, per format, on a tmpfs and on the disk; and the
// resident memory after 10 and 10000 kept records.
#include <benchmark/benchmark.h>

#include <linux/magic.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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

std::filesystem::path ScratchFolder(const std::filesystem::path& base) {
  const auto folder = base / ("oscyloskop-capture-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path ScratchFolder() {
  return ScratchFolder(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp");
}

bool OnTmpfs(const std::filesystem::path& folder) {
  struct statfs about {};
  return ::statfs(folder.c_str(), &about) == 0 && about.f_type == TMPFS_MAGIC;
}

// CPU seconds of the whole process, and of the calling thread.
double CpuSeconds(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The tool's loop: `ClockType` a FinishedClock for the loop's own cost, the steady clock for the
// card's real-time captures (10 us at 50 MHz), as the tool runs it.
template <typename ClockType>
struct Loop {
  ClockType clock;
  card::SimulatedCard card{clock};
  std::atomic<bool> stop{false};
  acquisition::RecordTaker taker{card, card::SimulatedCard::kDefaultBase,
                                 card::StartKonfig(127, 0, 1), 1023, stop};
  std::unique_ptr<acquisition::SampleBuffers> buffers =
      std::make_unique<acquisition::SampleBuffers>();

  capture::KeptRecord Next() { return capture::KeptRecordOf(*buffers, *taker.Take(*buffers)); }
};

void BM_CaptureRecords(benchmark::State& state) {
  Loop<FinishedClock> loop;
  for (auto _ : state) {
    capture::KeptRecord record = loop.Next();
    benchmark::DoNotOptimize(record);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("no writing");
}
BENCHMARK(BM_CaptureRecords)->Unit(benchmark::kMicrosecond);

constexpr std::array kKeptFormats{formats::Format::Sigrok, formats::Format::CsvComma,
                                  formats::Format::Wav, formats::Format::ResultsText};

// The tool's loop on the steady clock handing every record to the writer thread, which writes
// each into a real folder (arg 1: 0 a tmpfs, /dev/shm; 1 the disk, /var/tmp) in a format (arg
// 0: .sr, CSV, WAV, the results file). Nothing waits for the writer: when it falls behind, the
// queue fills and records are dropped, as in the tool. The time runs until the last queued
// record is in its file; kept_per_s counts the files written, dropped_pct the records lost, and
// writer_us the writer thread's CPU time per file (the process's less the loop's), which a
// loaded machine leaves as it is.
void BM_KeepRecords(benchmark::State& state) {
  const formats::Format format = kKeptFormats.at(static_cast<std::size_t>(state.range(0)));
  const std::filesystem::path base = state.range(1) == 0 ? "/dev/shm" : "/var/tmp";
  const bool tmpfs = OnTmpfs(base);
  if (!std::filesystem::is_directory(base) || tmpfs != (state.range(1) == 0)) {
    state.SkipWithError((base.string() + (tmpfs ? " is a tmpfs" : " is no tmpfs here")).c_str());
    return;
  }
  const auto folder = ScratchFolder(base);
  std::optional<capture::RecordLog> log(std::in_place,
                                        capture::LogSettings{folder, format, std::nullopt});
  Loop<card::SteadyClock> loop;
  const auto begin = std::chrono::steady_clock::now();
  const double processBegin = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double loopBegin = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (auto _ : state) log->Keep(loop.Next());
  log->Drain();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const double writerSeconds = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBegin) -
                               (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - loopBegin);
  const auto taken = static_cast<double>(log->Taken());
  state.counters["taken_per_s"] = taken / seconds;
  state.counters["kept_per_s"] = static_cast<double>(log->Written()) / seconds;
  state.counters["dropped_pct"] = 100.0 * static_cast<double>(log->Dropped()) / taken;
  state.counters["writer_us"] =
      1e6 * writerSeconds / std::max(1.0, static_cast<double>(log->Written()));
  if (const auto failure = log->Failure()) state.SkipWithError(failure->reason.c_str());
  log.reset();
  std::filesystem::remove_all(folder);
  state.SetLabel(std::string(formats::ExtensionOf(format)) + " to " + base.string() +
                 (tmpfs ? " (tmpfs)" : " (disk)"));
}
BENCHMARK(BM_KeepRecords)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_CaptureMemory(benchmark::State& state) {
  for (auto _ : state) {
    Loop<FinishedClock> loop;
    const auto folder = ScratchFolder();
    capture::RecordLog log({folder, formats::Format::Sigrok, std::nullopt});
    long after10 = 0;
    for (int i = 1; i <= 10000; ++i) {
      log.Keep(loop.Next());
      if (i % 8 == 0) log.Drain();  // keep every record (a queue of 16): memory is the subject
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
