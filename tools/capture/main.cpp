// oscyloskop-capture: record after record from the card, kept on disk, without a window.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "capture/averaged_records.h"
#include "capture/record_log.h"
#include "errors/runtime_error.h"
#include "session/acquisition_session.h"
#include "tools/capture/capture_options.h"

#ifndef OSCYLOSKOP_VERSION
// What --version prints when the build defines no version.
#define OSCYLOSKOP_VERSION "0"
#endif

namespace {

// Global because a signal handler is given no context; the watcher thread in main polls it.
std::atomic<bool> stopRequested{false};

// Does nothing but store a flag, since little else is allowed inside a signal handler.
extern "C" void OnStopSignal(int) {
  stopRequested.store(true);
}

// Once this has run, a further Ctrl+C only sets the flag again; the process ends by leaving main's
// loop. The zeroed sa_flags leave SA_RESTART out, so a signal may interrupt a blocking system
// call.
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Returns the failure exit status, so a caller can print and return, or print and carry on with
// the status kept.
int Fail(const std::string& message) {
  std::cerr << "oscyloskop-capture: " << message << "\n";
  return 1;
}

// The progress line on a terminal: records, their rate, what was written, the time left.
class Progress {
 public:
  // Keeps a reference to the options, which must outlive it. Nothing is shown when stderr is not a
  // terminal, so logs get no carriage returns.
  Progress(const capture_tool::CaptureOptions& options)
      : options_(options), shown_(::isatty(STDERR_FILENO) == 1) {}

  // With --count 100, 20 records after 10 s make 2.0/s and leave 80 / 2 = 40 s; adding --duration
  // 30 leaves 20 s, and the smaller is shown.
  void Show(const capture::RecordLog& log, bool last = false) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // At most one update per 200 ms; the last call gets through regardless, so the final figures
    // appear.
    if (!last && now - lastShown_ < std::chrono::milliseconds(200)) return;
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - begin_).count();
    const double rate = seconds > 0 ? static_cast<double>(log.Taken()) / seconds : 0;
    char line[200];
    int length = std::snprintf(line, sizeof line, "\r%zu records, %.1f/s, %zu written, %zu dropped",
                               log.Taken(), rate, log.Written(), log.Dropped());
    std::optional<double> left;
    if (options_.count && rate > 0) {
      // The min keeps the unsigned subtraction from wrapping should more than count be taken.
      left = static_cast<double>(*options_.count -
                                 std::min<std::uint64_t>(*options_.count, log.Taken())) /
             rate;
    }
    // 1e300 stands for "no estimate from the count", so the duration's remainder wins the min.
    if (options_.duration) left = std::min(left.value_or(1e300), *options_.duration - seconds);
    if (left && length > 0) {
      // The trailing spaces cover leftovers of a longer previous line, as "\r" does not erase it.
      std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length),
                    ", %.0f s left  ", std::max(0.0, *left));
    }
    std::fputs(line, stderr);
    if (last) std::fputs("\n", stderr);
  }

 private:
  const capture_tool::CaptureOptions& options_;
  bool shown_;
  std::chrono::steady_clock::time_point begin_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastShown_{};
};

}  // namespace

int main(int argc, char** argv) {
  // As the window does: one thread, the raw-I/O right only permitted until the card is located.
  session::KeepRawIoUntilLocated();
  const capture_tool::ParsedCapture parsed =
      capture_tool::ParseCaptureOptions({argv + 1, argv + argc});
  if (!parsed.options) {
    std::cerr << "oscyloskop-capture: " << parsed.error << "\n\n" << capture_tool::CaptureUsage();
    return 2;
  }
  const capture_tool::CaptureOptions& options = *parsed.options;
  if (options.help) {
    std::cout << capture_tool::CaptureUsage();
    return 0;
  }
  if (options.version) {
    std::cout << "oscyloskop-capture " << OSCYLOSKOP_VERSION << "\n";
    return 0;
  }

  std::unique_ptr<session::Session> card;
  try {
    card = session::Session::Open(options.source, session::SettingsOf(options.konfig),
                                  options.rateGiven, std::cerr, "oscyloskop-capture");
  } catch (const session::StartFailure& failure) {
    return Fail(failure.what());
  }
  card->UseCounts(options.counts);

  // The output folder is made when missing, as mkdir -p would.
  std::error_code made;
  std::filesystem::create_directories(options.output, made);
  std::unique_ptr<capture::RecordLog> log;
  try {
    // The units the window keeps its records in (see Session::UnitsFor).
    const formats::ChannelUnits units = card->UnitsFor(card->Settings().inputRange);
    capture::LogSettings settings{options.output, options.format, options.measurements, units};
    settings.spectrum = options.spectrum;
    log = std::make_unique<capture::RecordLog>(std::move(settings));
  } catch (const errors::RuntimeError& error) {
    return Fail(error.what());
  }

  // Installed after the card is opened, so until then Ctrl+C keeps the action the process started
  // with.
  CatchStopSignals();
  // Declared before the watcher, whose destructor joins its thread: the flag must outlive it.
  std::atomic<bool> stop{false};
  // Ctrl+C, SIGTERM and the duration all end a wait for the card within a millisecond or two.
  std::jthread watcher([&](std::stop_token done) {
    // Without --duration the deadline is 1e9 s away, about 31 years.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(options.duration.value_or(1e9)));
    while (!done.stop_requested()) {
      if (stopRequested.load() || std::chrono::steady_clock::now() >= deadline) stop.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  Progress progress(options);
  std::optional<capture::AveragedRecords> averaged;
  if (options.average) averaged.emplace(*options.average);
  int status = 0;
  const auto begin = std::chrono::steady_clock::now();
  try {
    // With --average 4 and --count 10 the card is read 40 times, as only averages reach the log.
    while (!stop.load() && !log->Failure() && (!options.count || log->Taken() < *options.count)) {
      std::optional<session::Record> taken = card->Take(stop);
      if (!taken) break;  // stopped while waiting for the card
      capture::KeptRecord kept = std::move(*taken);
      if (averaged) {
        // Nothing comes back until the group is full; a group cut short by a stop is not kept.
        std::optional<capture::KeptRecord> average = averaged->Add(kept);
        if (!average) continue;
        kept = std::move(*average);
      }
      log->Keep(std::move(kept));
      progress.Show(*log);
    }
    card->Stop();
  } catch (const errors::RuntimeError& error) {
    // Carries on instead of returning, so the records already handed over are still drained and
    // reported.
    status = Fail(errors::WithFinalPeriod(error.what()));
  }
  // Comes before the final figures and the last Failure() check, so that they take in the records
  // still in hand.
  log->Drain();
  watcher.request_stop();
  progress.Show(*log, true);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  if (const auto failure = log->Failure()) {
    status = Fail(failure->file.string() + ": " + failure->reason);
  }
  std::fprintf(stderr,
               "oscyloskop-capture: %zu records in %.1f s, %zu written to %s, %zu dropped\n",
               log->Taken(), seconds, log->Written(), options.output.c_str(), log->Dropped());
  return status;
}
