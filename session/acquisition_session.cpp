/*
 * Brings up a card, real or simulated, and then takes one record at a time from it. Open and
 * OnPorts each set the settings, calibration and ports and end in Start, which keeps the base
 * address that Take and Stop use. Take turns the current settings into a control word, waits under
 * a check that can end the wait by an exception, and makes a record with its units from the
 * session's buffers. A replay goes the same way through the simulated card, but the file's rate
 * and volts, kept by Open, can replace the card's in the result.
 */
#include "session/acquisition_session.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "acquisition/record_taker.h"
#include "acquisition/sample_buffers.h"
#include "card/card_state.h"
#include "card/child_process.h"
#include "card/chosen_ports.h"
#include "card/control_word.h"
#include "card/hardware/card_ids.h"
#include "card/hardware/raw_port_access.h"
#include "card/simulated/clock.h"
#include "card/simulated/simulated_card.h"
#include "card/startup.h"
#include "errors/runtime_error.h"
#include "formats/read_record.h"
#include "settings/operator_calibration.h"

namespace session {
namespace {

// "0x91"
std::string HexByte(std::uint8_t value) {
  std::ostringstream text;
  // The int conversion matters: a uint8_t would be written as a character. The width and fill keep
  // two digits, 5 giving "0x05".
  text << "0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int{value};
  return text.str();
}

}  // namespace

std::uint32_t KonfigOf(const CardSettings& s) {
  using Trigger = CardSettings::Trigger;
  std::uint32_t konfig = card::StartKonfig(s.level, s.rateCode, s.lengthCode);
  const bool level = s.trigger == Trigger::Level || s.trigger == Trigger::Both;
  const bool external = s.trigger == Trigger::External || s.trigger == Trigger::Both;
  konfig = card::WithBit(konfig, card::kInputRange, s.inputRange);
  konfig = card::WithBit(konfig, card::kLevelTrigger, level);
  konfig = card::WithBit(konfig, card::kExternalTrigger, external);
  konfig = card::WithBit(konfig, card::kLevelEdge, s.levelFalling);
  konfig = card::WithBit(konfig, card::kExternalEdge, s.externalFalling);
  konfig = card::WithBit(konfig, card::kTriggerFromChannel2, s.levelChannel == 2);
  konfig = card::WithBit(konfig, card::kX100, s.x100);
  konfig = card::WithBit(konfig, card::kShowTrigger, s.showTrigger);
  konfig = card::WithBit(konfig, card::kIoAsOutput, s.ioAsOutput);
  return konfig;
}

CardSettings SettingsOf(std::uint32_t konfig) {
  using Trigger = CardSettings::Trigger;
  CardSettings s;
  s.rateCode = card::RateCodeOf(konfig);
  s.lengthCode = card::LengthCodeOf(konfig);
  const bool level = (konfig & card::kLevelTrigger) != 0;
  const bool external = (konfig & card::kExternalTrigger) != 0;
  s.trigger = level && external ? Trigger::Both
              : level           ? Trigger::Level
              : external        ? Trigger::External
                                : Trigger::Free;
  s.levelChannel = (konfig & card::kTriggerFromChannel2) != 0 ? 2 : 1;
  s.levelFalling = (konfig & card::kLevelEdge) != 0;
  s.externalFalling = (konfig & card::kExternalEdge) != 0;
  s.level = card::TriggerLevelOf(konfig);
  s.inputRange = (konfig & card::kInputRange) != 0;
  s.x100 = (konfig & card::kX100) != 0;
  s.showTrigger = (konfig & card::kShowTrigger) != 0;
  s.ioAsOutput = (konfig & card::kIoAsOutput) != 0;
  return s;
}

std::uint32_t KeptSamples(int lengthCode) {
  return static_cast<std::uint32_t>(card::LengthTable(lengthCode).lastIndex) + 1;
}

// Level 0 gives -2047, the default 127 gives -15 and 255 gives 2033, so one step is 16 counts.
std::int32_t LevelCounts(int level) {
  return level * 16 - 2047;
}

std::chrono::nanoseconds FreeRunLimit(int rateCode) {
  // The longest record fills the whole memory; twice its time and a second leave a slow card
  // (or a model of it under emulation) room.
  const double memorySeconds = KeptSamples(3) / card::SampleRateHz(rateCode);
  // At 50 MHz the 32768 samples take 0.655 ms and the limit is about 1.001 s; at 1 kHz they take
  // 32.768 s and it is 66.536 s.
  return std::chrono::nanoseconds(std::llround(2 * memorySeconds * 1e9)) + std::chrono::seconds(1);
}

void KeepRawIoUntilLocated() {
  card::KeepRawIoPermittedOnly();
}

// `clock` points into this same object until OnPorts replaces it, so a Card must stay where it was
// made. `steady` comes before `ports`, which Open builds on it, so the ports are destroyed first.
struct Session::Card {
  card::SteadyClock steady;
  const card::Clock* clock = &steady;
  std::unique_ptr<card::PortIo> ports;
  acquisition::SampleBuffers buffers;
};

Session::Session() : card_(std::make_unique<Card>()) {}
Session::~Session() = default;

std::unique_ptr<Session> Session::Open(const Source& source, const CardSettings& settings,
                                       bool keepRate, std::ostream& messages,
                                       const std::string& who) {
  // A replay plays through the simulated card, at its usual base unless one is given.
  const std::optional<card::Port> simulatedBase = source.replayFile && !source.simulatedBase
                                                      ? card::SimulatedCard::kDefaultBase
                                                      : source.simulatedBase;
  if (simulatedBase) card::DropRawIoForGood();  // before any file is touched
  std::unique_ptr<Session> session(new Session());
  session->settings_ = settings;

  std::optional<std::vector<card::SamplePair>> played;
  if (source.replayFile) {
    session->calibration_ = settings::LoadOperatorCalibration();
    std::string why;
    std::optional<formats::Replay> replay =
        formats::ReadReplay(*source.replayFile, session->calibration_, source.replayPart, why);
    if (!replay) throw StartFailure(why);
    const std::string file = source.replayFile->string();
    for (const std::string& notice : replay->notices) {
      messages << who << ": " << file << ": " << notice << "\n";
    }
    // The file plays at its own rate when the card has it, else its rate is said once and
    // measured with.
    const std::optional<int> code = card::RateCodeOfHz(replay->sampleRateHz);
    // The message is for a file rate that differs from the rate played. An empty `code` is unequal
    // to every rate code, so a rate the card lacks gets it; a file that names no rate (0) gets
    // none.
    if (!keepRate && code) {
      session->settings_.rateCode = *code;
    } else if (replay->sampleRateHz > 0 && code != session->settings_.rateCode) {
      messages << who << ": " << file << ": its sample rate "
               << formats::RateTextOf(replay->sampleRateHz) << " is played at "
               << card::RateText(session->settings_.rateCode)
               << "; the measurements take the file's rate\n";
    }
    session->replayRateHz_ = replay->sampleRateHz;
    // Volts on one channel are enough: the units of both channels are then the file's, and
    // UnitsFor leaves the calibration aside.
    if (replay->units[0].volts() || replay->units[1].volts()) session->replayUnits_ = replay->units;
    played = std::move(replay->samples);
  }

  Card& c = *session->card_;
  c.ports = card::ChosenPorts(
      c.steady, simulatedBase, std::move(played),
      simulatedBase ? std::vector<card::CardId>{}
                    : card::ReadConfiguredIds(card::ProgramFolder(), messages, who + ": "));
  // The card located while this is the only thread, then the right to raw port I/O gone.
  card::EarlyLocation located = card::LocateCard(*c.ports, simulatedBase);
  card::DropRawIoForGood();
  // For real ports the calibration is read only after the raw I/O right is gone; a replay has
  // loaded it already, since ReadReplay needs it.
  if (!source.replayFile) session->calibration_ = settings::LoadOperatorCalibration();
  session->Start(located);
  return session;
}

std::unique_ptr<Session> Session::OnPorts(std::unique_ptr<card::PortIo> ports, card::Port base,
                                          const card::Clock& clock, const CardSettings& settings) {
  std::unique_ptr<Session> session(new Session());
  session->settings_ = settings;
  session->card_->clock = &clock;
  session->card_->ports = std::move(ports);
  session->calibration_ = settings::LoadOperatorCalibration();
  card::FixedLocator locator(*session->card_->ports, base);
  session->Start(locator);
  return session;
}

// Each text RunStartup reports overwrites caption_, so the last one stands when it returns. A
// RuntimeError leaves as StartFailure, the same type that a start without a card throws below.
void Session::Start(card::CardLocator& locator) {
  card::CardState state;
  try {
    card::RunStartup(state, *card_->ports, locator, {},
                     [&](const std::string& text) { caption_ = text; });
  } catch (const errors::RuntimeError& error) {
    throw StartFailure(errors::WithFinalPeriod(error.what()));
  }
  // The start-up can return normally without a card, so the caption is the verdict: anything but
  // the found text for this very base is a failure, and its text becomes the reason.
  if (caption_ != card::FoundCaption(state.CardBase)) throw StartFailure("no card:" + caption_);
  cardBase_ = state.CardBase;
}

// The order decides: counts asked for win over a replayed file's volts, and those over the
// calibration, which alone depends on `inputRange`.
formats::ChannelUnits Session::UnitsFor(bool inputRange) const {
  if (counts_) return formats::ChannelUnits{};
  if (replayUnits_) return *replayUnits_;
  return measurements::UnitsFor(calibration_, inputRange);
}

std::optional<Record> Session::Take(const std::atomic<bool>& stop) {
  const CardSettings settings = settings_;
  acquisition::RecordTaker taker(*card_->ports, cardBase_, KonfigOf(settings),
                                 card::LengthTable(settings.lengthCode).lastIndex, stop);
  // A free-running card ends its record by itself: one that has not after twice its whole
  // memory's time does not answer, and the take ends with that rather than waiting for ever.
  // A wait for a trigger has no such bound; but a status byte without the card's identity
  // (the empty bus of a card taken out reads all ones) ends either.
  const card::Clock& clock = *card_->clock;
  const std::int64_t begin = clock.NowNs();
  const std::optional<std::chrono::nanoseconds> limit =
      settings.trigger == CardSettings::Trigger::Free
          ? std::optional(FreeRunLimit(settings.rateCode))
          : std::nullopt;
  taker.CheckWaitWith([&clock, begin, limit](std::uint8_t status) {
    // The identity is in the upper four bits: 0xFF from an empty bus gives 15, while 0x91 gives 9.
    // It is tested before the time, so a vanished card is reported as gone even when the limit has
    // passed as well.
    if ((status >> 4) != card::kCardIdentity) {
      throw errors::RuntimeError(std::string(kCardGone) + ": its status byte reads " +
                                 HexByte(status));
    }
    if (limit && clock.NowNs() - begin > limit->count()) {
      std::ostringstream seconds;
      seconds << std::setprecision(4) << std::chrono::duration<double>(*limit).count();
      throw errors::RuntimeError("the card did not finish its record in " + seconds.str() +
                                 " s (status byte " + HexByte(status) + ")");
    }
  });
  const std::optional<acquisition::RecordSettings> taken = taker.Take(card_->buffers);
  if (!taken) return std::nullopt;
  Record record = capture::KeptRecordOf(card_->buffers, *taken);
  // A file played at another rate than its own is measured at its own.
  if (replayRateHz_ && *replayRateHz_ > 0 &&
      card::RateCodeOfHz(*replayRateHz_) != settings.rateCode) {
    // The rate stands in the settings and in the data, and both must change together. A 2 MHz
    // file, a rate the card does not have, is measured at 2 MHz whatever rate it was played at.
    record.settings.sampleRateHz = record.data.sampleRateHz = *replayRateHz_;
  }
  record.units = UnitsFor(taken->inputRange);
  return record;
}

void Session::Stop() {
  // The word sent comes from the settings as they are now, which an Apply since the last Take may
  // have changed.
  card::IssueCommand(*card_->ports, cardBase_, Konfig(), card::CmdResetConfig);
}

}  // namespace session
