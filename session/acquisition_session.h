// One headless acquisition session: the card started as the window starts it (or the simulated
// card, or a saved record played through it), its settings, and one record at a time in the
// units the window keeps. Shared by the capture tool, the SCPI server and the Python module.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/kept_record.h"
#include "card/ports.h"
#include "card/simulated/clock.h"
#include "formats/file_record.h"
#include "formats/record_data.h"
#include "measurements/units.h"

namespace card {
class CardLocator;
}

namespace session {

// The window's controls, each a field of the control word. The defaults are the window's
// (what *RST and a fresh capture give).
struct CardSettings {
  enum class Trigger { Free, Level, External, Both };

  int rateCode = 7;    // 0..7: 50 MHz, 25, 12.5, 5, 1 MHz, 500, 50, 1 kHz
  int lengthCode = 1;  // 0..3: 256, 512, 28672, 32768 samples after the trigger
  Trigger trigger = Trigger::Free;
  int levelChannel = 1;          // 1 or 2: the channel the level trigger watches
  bool levelFalling = false;     // the level trigger's edge
  bool externalFalling = false;  // the external trigger's edge
  int level = 127;               // 0..255: the threshold is level x 16 - 2047 counts
  bool inputRange = true;        // "zakres nap. wej."
  bool x100 = false;             // "x100"
  bool showTrigger = false;      // "pokaz trigger": the trigger's sample marked on INP1
  bool ioAsOutput = false;       // "I/O jako wy"

  bool operator==(const CardSettings&) const = default;
};

// The control word of `settings` (bits 0-1, the command, clear); and back.
std::uint32_t KonfigOf(const CardSettings& settings);
CardSettings SettingsOf(std::uint32_t konfig);
// The samples a record of `lengthCode` keeps: 512, 1024, 32768, 32768.
std::uint32_t KeptSamples(int lengthCode);
// The level trigger's threshold in counts for `level` 0..255.
std::int32_t LevelCounts(int level);
// How long a free-running record may take before the card counts as not answering: twice the
// time of its whole memory at the rate of `rateCode`, and a second.
std::chrono::nanoseconds FreeRunLimit(int rateCode);

// Which card and what it plays: the tools' --simulate[=BASE], --replay FILE, --channels, --from.
struct Source {
  std::optional<card::Port> simulatedBase;          // the simulated card; else the hardware's
  std::optional<std::filesystem::path> replayFile;  // played by the simulated card (needs a base)
  formats::ReadOptions replayPart;
};

// How a take that found the card gone begins ("..., its status byte reads 0xFF"): the status
// byte no longer carries the card's identity, as the empty bus of a card taken out.
inline constexpr char kCardGone[] = "the card no longer answers";

// A start that did not come to a card: the tools say `what()` after their name, exit 1.
class StartFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A record with its samples (counts), the settings it was taken with, and `units` always set.
using Record = capture::KeptRecord;

// Call first in main, while the process has one thread: the raw-I/O right is kept permitted
// only (not effective) until Open has located the card.
void KeepRawIoUntilLocated();

class Session {
 public:
  // The start-up of the window without it: with a simulated base the raw-I/O right goes at once,
  // before any file is read; the replay file is read (its notices said as "WHO: FILE: notice");
  // the ports chosen (the configured card IDs read, said on `messages` as the tools do); the
  // card located while this is the only thread, the raw-I/O right dropped for good; the start-up
  // run and its caption checked. `settings` are used from the first record on; with a replay,
  // unless `keepRate`, the file's rate replaces settings.rateCode when the card has it, and a
  // rate it has not is said once. Throws StartFailure with the reason ("no card:  Brak karty
  // w systemie", "Privileged instruction.", "FILE: line 3: ...").
  static std::unique_ptr<Session> Open(const Source& source, const CardSettings& settings,
                                       bool keepRate, std::ostream& messages,
                                       const std::string& who);
  // The card behind `ports` at `base` (a card of the caller's, such as a test's failing one),
  // started as Open starts a card, with the operator's calibration. `clock` times the
  // free-running wait (Take) and outlives the session. Throws StartFailure as Open does.
  static std::unique_ptr<Session> OnPorts(std::unique_ptr<card::PortIo> ports, card::Port base,
                                          const card::Clock& clock, const CardSettings& settings);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The settings the next record is taken with; Apply takes effect at the next Take.
  const CardSettings& Settings() const { return settings_; }
  void Apply(const CardSettings& settings) { settings_ = settings; }
  std::uint32_t Konfig() const { return KonfigOf(settings_); }

  // Values in converter counts from now on (the tools' --counts), or in volts where the
  // operator's calibration gives them (the default) as the window keeps its records.
  void UseCounts(bool counts) { counts_ = counts; }
  // The units a record taken with "zakres" `inputRange` comes in: counts, the calibration's
  // volts, or a replayed file's own volts when it names them.
  formats::ChannelUnits UnitsFor(bool inputRange) const;
  const measurements::Calibration& Calibration() const { return calibration_; }

  // Starts the card (armed when a trigger is chosen, else running), waits for the record and
  // reads it out. Nothing when `stop` was raised during the wait: the card is then still
  // armed; Stop leaves it idle. A replay plays its file from the first sample at every Take.
  // Throws errors::RuntimeError from the ports ("I/O error 19"), and for a free-running record
  // (no trigger chosen) the card has not finished within FreeRunLimit: "the card did not finish
  // its record in 1.001 s (status byte 0x91)". A wait for a trigger has no bound of time, but
  // either wait ends when the status byte loses the card's identity (kCardGone).
  std::optional<Record> Take(const std::atomic<bool>& stop);
  // RESET + KONF, as the window's "STOP": the card leaves any wait and stays idle.
  void Stop();

  card::Port CardBase() const { return cardBase_; }
  // The start-up's caption: "  Karta zainstalowana pod adresem  -  $0300".
  const std::string& Caption() const { return caption_; }
  bool Replaying() const { return replayRateHz_.has_value(); }
  // The replayed file's own rate (0 when it does not say); nothing without a replay.
  std::optional<double> ReplayRateHz() const { return replayRateHz_; }

 private:
  Session();
  // The start-up on the located card: the caption checked, the base kept.
  void Start(card::CardLocator& locator);
  struct Card;
  std::unique_ptr<Card> card_;
  card::Port cardBase_ = 0;
  std::string caption_;
  CardSettings settings_;
  bool counts_ = false;
  measurements::Calibration calibration_;
  std::optional<double> replayRateHz_;
  std::optional<formats::ChannelUnits> replayUnits_;  // a replayed file's volts
};

}  // namespace session
