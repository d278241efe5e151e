#include "card/simulated/simulated_card.h"

#include <cmath>

#include "card/control_word.h"

namespace card {
namespace {

constexpr SampleWord kMidScaleWord = 0x07FF07FF;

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
  inputs_->Restart(clock_.NowNs(), SamplePeriodNs(0));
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
  if (phase_ == Phase::Armed && triggerNs_ && now >= *triggerNs_) phase_ = Phase::Capturing;
  if (phase_ == Phase::Capturing && now >= *completionNs()) {
    FillMemory();
    phase_ = Phase::Complete;
  }
}

void SimulatedCard::FillMemory() {
  const std::int64_t newest = *triggerNs_ + capture_.periodNs * (capture_.postSamples - 1);
  for (std::size_t age = 0; age < kMemoryWords; ++age) {
    const std::int64_t t = newest - capture_.periodNs * static_cast<std::int64_t>(age);
    memory_[age] = WordOf(inputs_->At(t, capture_.wideRange));
  }
  if (capture_.showTrigger) {
    // The trigger instant is marked by a full-scale spike on channel 1.
    SampleWord& atTrigger = memory_[capture_.postSamples - 1];
    atTrigger = (atTrigger & 0xFFFF0000u) | 0x0FFFu;
  }
}

void SimulatedCard::Start(std::uint32_t konfig) {
  capture_ = {SamplePeriodNs(konfig), PostTriggerSamples(LengthCodeOf(konfig)),
              (konfig & kInputRange) != 0, (konfig & kShowTrigger) != 0};
  staleNext_ = true;
}

void SimulatedCard::Command(std::uint32_t word) {
  Advance();
  lastControlWord_ = word;
  konfig_ = word & ~static_cast<std::uint32_t>(kStateMask);
  const std::int64_t now = clock_.NowNs();
  if ((word & kStateMask) != CmdGo) inputs_->Restart(now, SamplePeriodNs(konfig_));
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
  if (staleNext_) {
    staleNext_ = false;
    nextAge_ = 0;
    return latch_;
  }
  latch_ = memory_[nextAge_];
  nextAge_ = (nextAge_ + 1) % kMemoryWords;
  return latch_;
}

void SimulatedCard::PortOut32(Port port, std::uint32_t value) {
  if (port == PortAt(base_, kControlOffset)) Command(value);
}

std::uint32_t SimulatedCard::PortIn32(Port port) {
  if (!IsCardPort(port)) return 0xFFFFFFFFu;
  const Port offset = static_cast<Port>(port - base_);
  if (offset == kControlOffset) return StatusValue();
  if (offset == kMemoryOffset) return NextMemoryWord();
  if (offset == kLiveOffset)
    return WordOf(inputs_->At(clock_.NowNs(), (konfig_ & kInputRange) != 0));
  return 0xFFFFFFFFu;
}

std::uint8_t SimulatedCard::PortIn8(Port port) {
  return static_cast<std::uint8_t>(PortIn32(port));
}

std::uint16_t SimulatedCard::PortIn16(Port port) {
  return static_cast<std::uint16_t>(PortIn32(port));
}

}  // namespace card
