// The signals the simulated card digitises: deterministic functions of time.
#pragma once

#include <cstdint>
#include <optional>

namespace card {

// Raw converter codes, 0..4095, with 2047 at zero volts.
struct InputCodes {
  std::uint16_t channel1;
  std::uint16_t channel2;
};

// The signals at the simulated card's inputs, as functions of time.
class InputSignals {
 public:
  virtual ~InputSignals() = default;

  // The converters' codes at an instant.
  virtual InputCodes At(std::int64_t tNs, bool wideRange) const = 0;

  // The first instant at or after fromNs when the trigger chosen in the control word fires: the
  // level comparator on channel 1 or 2 with its edge, the external input with its edge, or the
  // earlier of the two when both are chosen. Nothing when neither is chosen or the chosen one
  // never fires.
  virtual std::optional<std::int64_t> NextTrigger(std::uint32_t konfig,
                                                  std::int64_t fromNs) const = 0;

  // A command reached the card at `nowNs`, which samples every `periodNs` from now on. What At
  // and NextTrigger give depends on the last call alone: the card calls it again with a
  // finished record's values to work out that record's words after a later command.
  virtual void Restart(std::int64_t nowNs, std::int64_t periodNs) {
    (void)nowNs;
    (void)periodNs;
  }

  // The level comparator's threshold in converter codes for a TriggerLevel of 3..252.
  static int LevelCode(int triggerLevel) { return triggerLevel * 16; }
};

// The external trigger input: a 5 Hz pulse train (20 ms high); the next edge at or after fromNs.
std::int64_t NextExternalEdge(std::uint32_t konfig, std::int64_t fromNs);

// Channel 1 carries a 10 Hz sine, channel 2 a 4 Hz square wave, both with a little noise from a
// seeded generator; the external trigger input carries a 5 Hz pulse train (20 ms high). The
// input-range bit chooses the wide range; the narrow one doubles the amplitude, and the
// converters clip at 12 bits.
class SimulatedInputs final : public InputSignals {
 public:
  static constexpr std::int64_t kSinePeriodNs = 100'000'000;
  static constexpr std::int64_t kSquarePeriodNs = 250'000'000;
  static constexpr std::int64_t kExternalPeriodNs = 200'000'000;
  static constexpr std::int64_t kExternalWidthNs = 20'000'000;
  static constexpr double kSineAmplitude = 1500;
  static constexpr double kSquareAmplitude = 1000;
  static constexpr int kNoise = 4;  // codes either way

  explicit SimulatedInputs(std::uint64_t seed) : seed_(seed) {}

  InputCodes At(std::int64_t tNs, bool wideRange) const override;
  // The level comparator never fires when the level lies outside the signal.
  std::optional<std::int64_t> NextTrigger(std::uint32_t konfig, std::int64_t fromNs) const override;

 private:
  int Noise(std::int64_t tNs, int channel) const;

  std::uint64_t seed_;
};

}  // namespace card
