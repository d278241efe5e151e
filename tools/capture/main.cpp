// oscyloskop-capture: record after record from the card, kept on disk, without a window.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "acquisition/record_taker.h"
#include "capture/averaged_records.h"
#include "capture/record_log.h"
#include "card/child_process.h"
#include "card/chosen_ports.h"
#include "card/control_word.h"
#include "card/hardware/card_ids.h"
#include "card/hardware/raw_port_access.h"
#include "card/simulated/clock.h"
#include "card/startup.h"
#include "errors/runtime_error.h"
#include "measurements/units.h"
#include "settings/calibration_file.h"
#include "tools/capture/capture_options.h"

#ifndef OSCYLOSKOP_VERSION
#define OSCYLOSKOP_VERSION "0"
#endif

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void OnStopSignal(int) {
  stopRequested.store(true);
}

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int Fail(const std::string& message) {
  std::cerr << "oscyloskop-capture: " << message << "\n";
  return 1;
}

// The progress line on a terminal: records, their rate, what was written, the time left.
class Progress {
 public:
  Progress(const capture_tool::CaptureOptions& options)
      : options_(options), shown_(::isatty(STDERR_FILENO) == 1) {}

  void Show(const capture::RecordLog& log, bool last = false) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - lastShown_ < std::chrono::milliseconds(200)) return;
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - begin_).count();
    const double rate = seconds > 0 ? static_cast<double>(log.Taken()) / seconds : 0;
    char line[200];
    int length = std::snprintf(line, sizeof line, "\r%zu records, %.1f/s, %zu written, %zu dropped",
                               log.Taken(), rate, log.Written(), log.Dropped());
    std::optional<double> left;
    if (options_.count && rate > 0) {
      left = static_cast<double>(*options_.count -
                                 std::min<std::uint64_t>(*options_.count, log.Taken())) /
             rate;
    }
    if (options_.duration) left = std::min(left.value_or(1e300), *options_.duration - seconds);
    if (left && length > 0) {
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

// Says the replay file's notices; without --rate takes the file's rate when the card has it,
// else returns it (said once) for the records and their measurements.
std::optional<double> PlayAtFilesRate(const capture_tool::CaptureOptions& options,
                                      const formats::Replay& replay, std::uint32_t& konfig) {
  for (const std::string& notice : replay.notices) {
    std::cerr << "oscyloskop-capture: " << *options.replayFile << ": " << notice << "\n";
  }
  const std::optional<int> code = card::RateCodeOfHz(replay.sampleRateHz);
  if (!options.rateGiven && code) {
    konfig = card::WithRateCode(konfig, *code);
    return std::nullopt;
  }
  if (replay.sampleRateHz <= 0 || code == card::RateCodeOf(konfig)) return std::nullopt;
  std::cerr << "oscyloskop-capture: " << *options.replayFile << ": its sample rate "
            << formats::RateTextOf(replay.sampleRateHz) << " is played at "
            << card::RateText(card::RateCodeOf(konfig))
            << "; the measurements take the file's rate\n";
  return replay.sampleRateHz;
}

}  // namespace

int main(int argc, char** argv) {
  // As the window does: one thread, the raw-I/O right only permitted until the card is located.
  card::KeepRawIoPermittedOnly();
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
  if (options.simulatedBase) card::DropRawIoForGood();  // before any file is touched

  std::optional<formats::Replay> replay;
  std::uint32_t konfig = options.konfig;
  std::optional<double> playedRateHz;  // the file's, when the card has not its rate
  if (options.replayFile) {
    std::string why;
    replay = formats::ReadReplay(*options.replayFile,
                                 settings::LoadCalibration(settings::DefaultCalibrationFile()),
                                 options.replayPart, why);
    if (!replay) return Fail(why);
    playedRateHz = PlayAtFilesRate(options, *replay, konfig);
  }
  card::SteadyClock clock;
  const std::unique_ptr<card::PortIo> ports = card::ChosenPorts(
      clock, options.simulatedBase,
      replay ? std::optional(std::move(replay->samples)) : std::nullopt,
      options.simulatedBase
          ? std::vector<card::CardId>{}
          : card::ReadConfiguredIds(card::ProgramFolder(), std::cerr, "oscyloskop-capture: "));
  // The card located while this is the only thread, then the right to raw port I/O gone.
  card::EarlyLocation located = card::LocateCard(*ports, options.simulatedBase);
  card::DropRawIoForGood();

  card::CardState state;
  std::string caption;
  try {
    card::RunStartup(state, *ports, located, {}, [&](const std::string& text) { caption = text; });
  } catch (const errors::RuntimeError& error) {
    return Fail(errors::WithFinalPeriod(error.what()));
  }
  if (caption != card::FoundCaption(state.CardBase)) return Fail("no card:" + caption);

  // The output folder is made when missing, as mkdir -p would.
  std::error_code made;
  std::filesystem::create_directories(options.output, made);
  std::unique_ptr<capture::RecordLog> log;
  try {
    // The units the window keeps its records in: the operator's calibration for the input
    // range the settings give, unless counts are asked for.
    // A played file that names volts keeps its own units.
    const bool fileVolts = replay && (replay->units[0].volts() || replay->units[1].volts());
    const formats::ChannelUnits units =
        options.counts ? formats::ChannelUnits{}
        : fileVolts
            ? replay->units
            : measurements::UnitsFor(settings::LoadCalibration(settings::DefaultCalibrationFile()),
                                     (konfig & card::kInputRange) != 0);
    capture::LogSettings settings{options.output, options.format, options.measurements, units};
    settings.spectrum = options.spectrum;
    log = std::make_unique<capture::RecordLog>(std::move(settings));
  } catch (const errors::RuntimeError& error) {
    return Fail(error.what());
  }

  CatchStopSignals();
  std::atomic<bool> stop{false};
  // Ctrl+C, SIGTERM and the duration all end a wait for the card within a millisecond or two.
  std::jthread watcher([&](std::stop_token done) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(options.duration.value_or(1e9)));
    while (!done.stop_requested()) {
      if (stopRequested.load() || std::chrono::steady_clock::now() >= deadline) stop.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  acquisition::RecordTaker taker(*ports, state.CardBase, konfig, options.lastIndex, stop);
  auto buffers = std::make_unique<acquisition::SampleBuffers>();
  Progress progress(options);
  std::optional<capture::AveragedRecords> averaged;
  if (options.average) averaged.emplace(*options.average);
  int status = 0;
  const auto begin = std::chrono::steady_clock::now();
  try {
    while (!stop.load() && !log->Failure() && (!options.count || log->Taken() < *options.count)) {
      const auto settings = taker.Take(*buffers);
      if (!settings) break;  // stopped while waiting for the card
      capture::KeptRecord kept = capture::KeptRecordOf(*buffers, *settings);
      if (playedRateHz) kept.settings.sampleRateHz = kept.data.sampleRateHz = *playedRateHz;
      if (averaged) {
        std::optional<capture::KeptRecord> average = averaged->Add(kept);
        if (!average) continue;
        kept = std::move(*average);
      }
      log->Keep(std::move(kept));
      progress.Show(*log);
    }
    taker.Stop();
  } catch (const errors::RuntimeError& error) {
    status = Fail(errors::WithFinalPeriod(error.what()));
  }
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
