/*
 * Plays the card's side of each port access with no thread of its own: the state moves only when a
 * call compares the clock with the stored trigger and completion times. An access to one of the
 * card's ports first pays its bus time, then reaches the command, status, memory or live path. A
 * start command restarts the inputs and sets up a capture; once that completes, only its timing is
 * noted, and the samples are worked out as they are read.
 */
#include "card/simulated/simulated_card.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "card/control_word.h"

namespace card {
namespace {

constexpr SampleWord kMidScaleWord = 0x07FF07FF;
// The accesses run ahead of the clock by up to this before the caller sleeps them off, and up to
// this much of an idle spell, or of a sleep that overran, is made up by the accesses after it:
// sleeps of a tenth of a millisecond, the pace right over a record within a fifth of one.
constexpr std::int64_t kBusAheadNs = 100'000;

std::int64_t SamplePeriodNs(std::uint32_t konfig) {
  return std::llround(1e9 / SampleRateHz(RateCodeOf(konfig)));
}

SampleWord WordOf(InputCodes codes) {
  return static_cast<SampleWord>(codes.channel1) | (static_cast<SampleWord>(codes.channel2) << 16);
}

}  // namespace

SimulatedCard::SimulatedCard(const Clock& clock, Port base, std::uint64_t seed)
    : SimulatedCard(clock, base, std::make_unique<SimulatedInputs>(seed)) {}

SimulatedCard::SimulatedCard(const Clock& clock, Port base, std::unique_ptr<InputSignals> inputs)
    : clock_(clock), base_(base), inputs_(std::move(inputs)), memory_(kMemoryWords, kMidScaleWord) {
  Restart({clock_.NowNs(), SamplePeriodNs(0)});
}

void SimulatedCard::Restart(Restarted restarted) {
  restarted_ = restarted;
  inputs_->Restart(restarted.nowNs, restarted.periodNs);
}

std::optional<std::int64_t> SimulatedCard::completionNs() const {
  if ((phase_ != Phase::Capturing && phase_ != Phase::Complete) || !triggerNs_) {
    return std::nullopt;
  }
  return *triggerNs_ + capture_.periodNs * capture_.postSamples;
}

SimulatedCard::Phase SimulatedCard::phase() {
  Advance();
  return phase_;
}

void SimulatedCard::Advance() {
  const std::int64_t now = clock_.NowNs();
  // The tests run in this order so that one late call can go from Armed through Capturing to
  // Complete.
  if (phase_ == Phase::Armed && triggerNs_ && now >= *triggerNs_) phase_ = Phase::Capturing;
  if (phase_ == Phase::Capturing && now >= *completionNs()) {
    FillMemory();
    phase_ = Phase::Complete;
  }
}

void SimulatedCard::FillMemory() {
  // The trigger sample counts as the first post-trigger one: with a 1000 ns period and 4 samples,
  // the newest lies 3000 ns after the trigger, though the capture completes at 4000 ns.
  pending_ = {capture_, *triggerNs_ + capture_.periodNs * (capture_.postSamples - 1), restarted_};
  known_ = 0;
}

SampleWord SimulatedCard::MemoryWord(std::size_t age) {
  if (age >= kMemoryWords) throw std::out_of_range("no such age in the card's memory");
  if (age < known_) return memory_[age];
  // A command since has restarted the inputs: the words are those they gave before it.
  const bool restartedSince = restarted_ != pending_.inputs;
  // The inputs answer for their last restart, so the finished record's values are put back for the
  // loop and the current ones after it; otherwise a later command would change an old record.
  if (restartedSince) inputs_->Restart(pending_.inputs.nowNs, pending_.inputs.periodNs);
  const Capture& capture = pending_.capture;
  for (; known_ <= age; ++known_) {
    const std::int64_t t = pending_.newestNs - capture.periodNs * static_cast<std::int64_t>(known_);
    memory_[known_] = WordOf(inputs_->At(t, capture.wideRange));
    if (capture.showTrigger && known_ == capture.postSamples - 1) {
      // The trigger instant is marked by a full-scale spike on channel 1.
      memory_[known_] = (memory_[known_] & 0xFFFF0000u) | 0x0FFFu;
    }
  }
  if (restartedSince) inputs_->Restart(restarted_.nowNs, restarted_.periodNs);
  return memory_[age];
}

void SimulatedCard::Start(std::uint32_t konfig) {
  capture_ = {SamplePeriodNs(konfig), PostTriggerSamples(LengthCodeOf(konfig)),
              (konfig & kInputRange) != 0, (konfig & kShowTrigger) != 0};
  staleNext_ = true;
}

void SimulatedCard::Command(std::uint32_t word) {
  // Settles a capture that ended before this write, while its settings and inputs still stand; the
  // new command could otherwise discard it.
  Advance();
  lastControlWord_ = word;
  konfig_ = word & ~static_cast<std::uint32_t>(kStateMask);
  const std::int64_t now = clock_.NowNs();
  if ((word & kStateMask) != CmdGo) Restart({now, SamplePeriodNs(konfig_)});
  switch (word & kStateMask) {
    case CmdResetConfig:
      phase_ = Phase::Idle;
      triggerNs_.reset();
      break;
    case CmdStartRun:
      Start(konfig_);
      triggerNs_ = now;
      phase_ = Phase::Capturing;
      break;
    case CmdStartArm:
      Start(konfig_);
      // Must follow the restart above, whose origin the search may use. With no trigger to come,
      // the card stays Armed until another command.
      triggerNs_ = inputs_->NextTrigger(konfig_, now);
      phase_ = Phase::Armed;
      break;
    case CmdGo:
      if (phase_ == Phase::Armed) triggerNs_ = now;
      break;
  }
  Advance();
}

std::uint8_t SimulatedCard::StatusValue() {
  Advance();
  const std::uint8_t state = phase_ == Phase::Armed ? 1 : phase_ == Phase::Capturing ? 2 : 0;
  return static_cast<std::uint8_t>((kCardIdentity << 4) | state);
}

SampleWord SimulatedCard::NextMemoryWord() {
  Advance();
  // The stale word repeats what the port returned last and uses up no age, so a reader drops one
  // word before the newest sample.
  if (staleNext_) {
    staleNext_ = false;
    nextAge_ = 0;
    return latch_;
  }
  latch_ = MemoryWord(nextAge_);
  nextAge_ = (nextAge_ + 1) % kMemoryWords;
  return latch_;
}

void SimulatedCard::TakeBus() {
  const std::int64_t now = clock_.NowNs();
  // An idle spell earns at most kBusAheadNs of credit. With the clock standing at 1,000,000 after
  // a long idle, the first access ends at 901,000 and the 200th, ending at 1,100,000, is the first
  // to sleep.
  busFreeNs_ = std::max(busFreeNs_, now - kBusAheadNs) + kPortAccessNs;
  if (busFreeNs_ - now >= kBusAheadNs) clock_.SleepUntil(busFreeNs_);
}

void SimulatedCard::PortOut32(Port port, std::uint32_t value) {
  if (!IsCardPort(port)) return;
  TakeBus();
  if (port == PortAt(base_, kControlOffset)) Command(value);
}

std::uint32_t SimulatedCard::PortIn32(Port port) {
  if (!IsCardPort(port)) return 0xFFFFFFFFu;
  TakeBus();
  const Port offset = static_cast<Port>(port - base_);
  if (offset == kControlOffset) return StatusValue();
  if (offset == kMemoryOffset) return NextMemoryWord();
  if (offset == kLiveOffset)
    return WordOf(inputs_->At(clock_.NowNs(), (konfig_ & kInputRange) != 0));
  return 0xFFFFFFFFu;
}

std::uint8_t SimulatedCard::PortIn8(Port port) {
  // A narrow read is a full 32-bit read cut down, so at the memory port it still uses up a whole
  // word.
  return static_cast<std::uint8_t>(PortIn32(port));
}

std::uint16_t SimulatedCard::PortIn16(Port port) {
  return static_cast<std::uint16_t>(PortIn32(port));
}

}  // namespace card
