#include "card/simulated/simulated_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "card/control_word.h"
#include "card/simulated/played_inputs.h"

namespace {

using namespace std::chrono_literals;
using namespace card;
using Phase = SimulatedCard::Phase;

constexpr std::uint32_t kStart = 0x007F8074;  // 1 kHz, 512 after the trigger, wide range

class SimulatedCardTest : public testing::Test {
 protected:
  void Send(std::uint32_t konfig, CommandCode code) { IssueCommand(card_, 0x300, konfig, code); }
  std::uint8_t State() { return card_.PortIn8(0x300) & kStateMask; }

  ManualClock clock_;
  SimulatedCard card_{clock_};
};

TEST_F(SimulatedCardTest, AnswersWithIdentityNineAndIdleState) {
  EXPECT_EQ(card_.PortIn8(0x300), 0x90);
  EXPECT_EQ(card_.PortIn16(0x300) & kStateMask, 0);
  EXPECT_EQ(card_.PortIn16(0x300) >> 4 & 0xF, 9);
}

TEST_F(SimulatedCardTest, PortsOffTheCardAreAnEmptyBus) {
  EXPECT_EQ(card_.PortIn8(0x2FF), 0xFF);
  EXPECT_EQ(card_.PortIn32(0x310), 0xFFFFFFFFu);
  EXPECT_EQ(card_.PortIn16(0x000), 0xFFFF);
  card_.PortOut32(0x310, kStart | CmdStartRun);  // ignored
  EXPECT_EQ(card_.lastControlWord(), 0u);
  SimulatedCard elsewhere(clock_, 0xFFFC);
  EXPECT_EQ(elsewhere.PortIn8(0xFFFC), 0x90);
  EXPECT_NE(elsewhere.PortIn32(0x0004), 0xFFFFFFFFu);  // base + 8, wrapped
}

struct TimingCase {
  int rateCode;
  int lengthCode;
  std::chrono::nanoseconds duration;
};

class CaptureTimingTest : public testing::TestWithParam<TimingCase> {};

TEST_P(CaptureTimingTest, StartToRunCapturesPostTriggerSamplesInRealTime) {
  ManualClock clock;
  SimulatedCard card(clock);
  const auto [rate, length, duration] = GetParam();
  IssueCommand(card, 0x300, WithLengthCode(WithRateCode(kStart, rate), length), CmdStartRun);
  EXPECT_EQ(card.PortIn8(0x300) & kStateMask, 2);
  clock.Advance(duration - 1ns);
  EXPECT_EQ(card.PortIn8(0x300) & kStateMask, 2);
  clock.Advance(1ns);
  EXPECT_EQ(card.PortIn8(0x300) & kStateMask, 0);
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndLengths, CaptureTimingTest,
    testing::Values(TimingCase{7, 1, 512ms},  // 1 kHz, 512: about half a second
                    TimingCase{7, 0, 256ms}, TimingCase{7, 2, 28672ms}, TimingCase{7, 3, 32768ms},
                    TimingCase{6, 1, 10240us}, TimingCase{0, 1, 10240ns},
                    TimingCase{2, 3, 32768 * 80ns}, TimingCase{4, 2, 28672us}));

TEST_F(SimulatedCardTest, ResetStopsACaptureAndGoesIdle) {
  Send(kStart, CmdStartRun);
  clock_.Advance(100ms);
  Send(kStart, CmdResetConfig);
  EXPECT_EQ(State(), 0);
  EXPECT_EQ(card_.phase(), Phase::Idle);
}

TEST_F(SimulatedCardTest, ArmWithoutTriggerSourceWaitsForLetsGo) {
  Send(kStart, CmdStartArm);
  clock_.Advance(10s);
  EXPECT_EQ(State(), 1);
  Send(kStart, CmdGo);
  EXPECT_EQ(State(), 2);
  clock_.Advance(512ms);
  EXPECT_EQ(State(), 0);
}

TEST_F(SimulatedCardTest, LetsGoDoesNothingUnlessArmed) {
  Send(kStart, CmdGo);
  EXPECT_EQ(card_.phase(), Phase::Idle);
  Send(kStart, CmdStartRun);
  const auto trigger = card_.triggerNs();
  clock_.Advance(10ms);
  Send(kStart, CmdGo);
  EXPECT_EQ(card_.triggerNs(), trigger);
}

TEST_F(SimulatedCardTest, ExternalTriggerFiresOnItsEdge) {
  const std::int64_t period = SimulatedInputs::kExternalPeriodNs;
  clock_.Set(10 * period + 1000);  // just after a rising edge
  Send(WithBit(kStart, kExternalTrigger, true), CmdStartArm);
  EXPECT_EQ(card_.triggerNs(), 11 * period);
  Send(WithBit(WithBit(kStart, kExternalTrigger, true), kExternalEdge, true), CmdStartArm);
  EXPECT_EQ(card_.triggerNs(), 10 * period + SimulatedInputs::kExternalWidthNs);
  EXPECT_EQ(State(), 1);
  clock_.Set(10 * period + SimulatedInputs::kExternalWidthNs);
  EXPECT_EQ(State(), 2);
}

// The level comparator: the sample at the trigger and the one before it lie on either side of
// the threshold, in the direction of the chosen edge.
struct LevelCase {
  bool channel2;
  bool falling;
  int level;
};

class LevelTriggerTest : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelTriggerTest, TriggersWhereTheSignalCrossesTheLevel) {
  ManualClock clock;
  clock.Set(123'456'789);
  SimulatedCard card(clock);
  const auto [channel2, falling, level] = GetParam();
  std::uint32_t konfig = WithTriggerLevel(WithBit(kStart, kLevelTrigger, true), level);
  konfig = WithBit(WithBit(konfig, kTriggerFromChannel2, channel2), kLevelEdge, falling);
  IssueCommand(card, 0x300, konfig, CmdStartArm);
  ASSERT_TRUE(card.triggerNs().has_value());
  const std::int64_t t = *card.triggerNs();
  EXPECT_GE(t, clock.NowNs());
  EXPECT_LE(t - clock.NowNs(), SimulatedInputs::kSquarePeriodNs);

  const SimulatedInputs inputs(SimulatedCard::kDefaultSeed);
  const int threshold = SimulatedInputs::LevelCode(level);
  const auto code = [&](std::int64_t at) {
    const InputCodes c = inputs.At(at, true);
    return channel2 ? c.channel2 : c.channel1;
  };
  // 1 ms either side is far beyond the noise.
  const int before = code(t - 1'000'000), after = code(t + 1'000'000);
  if (falling) {
    EXPECT_GT(before, threshold);
    EXPECT_LT(after, threshold);
  } else {
    EXPECT_LT(before, threshold);
    EXPECT_GT(after, threshold);
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, LevelTriggerTest,
                         testing::Values(LevelCase{false, false, 127}, LevelCase{false, true, 127},
                                         LevelCase{false, false, 200}, LevelCase{false, true, 60},
                                         LevelCase{true, false, 127}, LevelCase{true, true, 127}));

TEST_F(SimulatedCardTest, LevelOutsideTheSignalNeverTriggers) {
  Send(WithTriggerLevel(WithBit(kStart, kLevelTrigger, true), 252), CmdStartArm);
  EXPECT_FALSE(card_.triggerNs().has_value());
  clock_.Advance(60s);
  EXPECT_EQ(State(), 1);
}

TEST_F(SimulatedCardTest, MemoryStreamsStaleWordThenNewestFirst) {
  Send(kStart, CmdStartRun);
  clock_.Advance(1s);
  ASSERT_EQ(State(), 0);
  const Port memory = PortAt(0x300, kMemoryOffset);
  card_.PortIn32(memory);  // the stale word
  const std::int64_t trigger = *card_.triggerNs();
  const SimulatedInputs inputs(SimulatedCard::kDefaultSeed);
  for (int age = 0; age < 600; ++age) {
    const std::int64_t t = trigger + (511 - age) * 1'000'000LL;
    const InputCodes c = inputs.At(t, true);
    ASSERT_EQ(card_.PortIn32(memory), c.channel1 | (std::uint32_t{c.channel2} << 16)) << age;
  }
  // A new start command rewinds: one stale word (the last one read), then the newest again.
  const SampleWord last = card_.MemoryWord(599);
  Send(kStart, CmdStartRun);
  EXPECT_EQ(card_.PortIn32(memory), last);
}

TEST_F(SimulatedCardTest, MemoryWrapsRoundTheRing) {
  Send(kStart, CmdStartRun);
  clock_.Advance(1s);
  const Port memory = PortAt(0x300, kMemoryOffset);
  card_.PortIn32(memory);
  for (std::size_t i = 0; i < SimulatedCard::kMemoryWords; ++i) card_.PortIn32(memory);
  EXPECT_EQ(card_.PortIn32(memory), card_.MemoryWord(0));
}

// A clock that moves only when slept on (or when told), so the bus's pace can be read off it.
class SleptClock final : public Clock {
 public:
  std::int64_t NowNs() const override { return now_; }
  void SleepUntil(std::int64_t ns) const override { now_ = std::max(now_, ns); }
  void Advance(std::chrono::nanoseconds step) { now_ += step.count(); }

 private:
  mutable std::int64_t now_ = 1'000'000'000;
};

struct ReadoutCase {
  std::int64_t reads;
  std::chrono::nanoseconds hostPerRead;      // how long the reader itself takes between reads
  std::chrono::nanoseconds lowest, highest;  // how long the whole readout may take
};

class BusPaceTest : public testing::TestWithParam<ReadoutCase> {};

// Each access takes the bus for kPortAccessNs: a reader faster than that sleeps until the card
// has answered, one slower is never held up.
TEST_P(BusPaceTest, ReadoutTakesTheBusTimeOfItsReads) {
  const ReadoutCase c = GetParam();
  SleptClock clock;
  SimulatedCard card(clock);
  IssueCommand(card, 0x300, kStart, CmdStartRun);
  clock.Advance(1s);
  const Port memory = PortAt(0x300, kMemoryOffset);
  const std::int64_t begin = clock.NowNs();
  for (std::int64_t i = 0; i < c.reads; ++i) {
    card.PortIn32(memory);
    clock.Advance(c.hostPerRead);
  }
  const std::chrono::nanoseconds took(clock.NowNs() - begin);
  EXPECT_GE(took, c.lowest) << c.reads;
  EXPECT_LE(took, c.highest) << c.reads;
}

constexpr std::int64_t kAccess = SimulatedCard::kPortAccessNs;
// The accesses may run ahead of the clock by up to 100 us before a sleep, and after an idle
// spell (or a sleep that overran) may come that much early.
constexpr std::int64_t kAhead = 100'000;
INSTANTIATE_TEST_SUITE_P(
    Readouts, BusPaceTest,
    testing::Values(
        // 1024 samples and the stale word, read as fast as the host can: the bus's time.
        ReadoutCase{1025, 0ns, std::chrono::nanoseconds(1025 * kAccess - 2 * kAhead),
                    std::chrono::nanoseconds(1025 * kAccess)},
        ReadoutCase{32769, 0ns, std::chrono::nanoseconds(32769 * kAccess - 2 * kAhead),
                    std::chrono::nanoseconds(32769 * kAccess)},
        // A reader slower than the bus: its own time, nothing added.
        ReadoutCase{1025, std::chrono::nanoseconds(2 * kAccess),
                    std::chrono::nanoseconds(1025 * 2 * kAccess),
                    std::chrono::nanoseconds(1025 * 2 * kAccess)}));

TEST(BusPace, PortsOffTheCardTakeNoBusTime) {
  SleptClock clock;
  SimulatedCard card(clock);
  const std::int64_t begin = clock.NowNs();
  for (int i = 0; i < 100'000; ++i) card.PortIn32(0x310);
  EXPECT_EQ(clock.NowNs(), begin);
}

TEST_F(SimulatedCardTest, SignalsLookRightAtTheDefaultRate) {
  Send(kStart, CmdStartRun);
  clock_.Advance(1s);
  ASSERT_EQ(card_.phase(), Phase::Complete);
  int ch1Min = 4096, ch1Max = -1, ch2High = 0, ch2Low = 0;
  for (std::size_t age = 0; age < 512; ++age) {
    const SamplePair s = DecodeSampleWord(card_.MemoryWord(age));
    ch1Min = std::min(ch1Min, s.channel1);
    ch1Max = std::max(ch1Max, s.channel1);
    ch2High += s.channel2 > 900;
    ch2Low += s.channel2 < -900;
  }
  EXPECT_NEAR(ch1Max, 1500, 10);  // five sine periods in 512 ms
  EXPECT_NEAR(ch1Min, -1500, 10);
  EXPECT_EQ(ch2High + ch2Low, 512);  // a square wave: only its two levels
  EXPECT_GT(ch2High, 100);
  EXPECT_GT(ch2Low, 100);
}

TEST_F(SimulatedCardTest, NarrowRangeDoublesAmplitudeAndClipsAt12Bits) {
  Send(WithBit(kStart, kInputRange, false), CmdStartRun);
  clock_.Advance(1s);
  ASSERT_EQ(card_.phase(), Phase::Complete);
  int ch1Max = -4096, ch1Min = 4096;
  for (std::size_t age = 0; age < 512; ++age) {
    const SamplePair s = DecodeSampleWord(card_.MemoryWord(age));
    ch1Max = std::max(ch1Max, s.channel1);
    ch1Min = std::min(ch1Min, s.channel1);
  }
  EXPECT_EQ(ch1Max, 2048);
  EXPECT_EQ(ch1Min, -2047);
}

TEST_F(SimulatedCardTest, ShowTriggerMarksTheTriggerSample) {
  Send(WithBit(kStart, kShowTrigger, true), CmdStartRun);
  clock_.Advance(1s);
  ASSERT_EQ(card_.phase(), Phase::Complete);
  EXPECT_EQ(DecodeSampleWord(card_.MemoryWord(511)).channel1, 2048);
  EXPECT_NE(DecodeSampleWord(card_.MemoryWord(510)).channel1, 2048);
}

TEST_F(SimulatedCardTest, LivePortFollowsTheInputsNow) {
  const SimulatedInputs inputs(SimulatedCard::kDefaultSeed);
  const InputCodes c = inputs.At(clock_.NowNs(), false);  // range bit clear until configured
  EXPECT_EQ(card_.PortIn32(0x30C), c.channel1 | (std::uint32_t{c.channel2} << 16));
}

TEST_F(SimulatedCardTest, SameSeedSameRecord) {
  ManualClock clock;
  SimulatedCard a(clock), b(clock);
  IssueCommand(a, 0x300, kStart, CmdStartRun);
  IssueCommand(b, 0x300, kStart, CmdStartRun);
  clock.Advance(1s);
  EXPECT_EQ(a.phase(), Phase::Complete);
  EXPECT_EQ(b.phase(), Phase::Complete);
  for (std::size_t age = 0; age < SimulatedCard::kMemoryWords; age += 97) {
    ASSERT_EQ(a.MemoryWord(age), b.MemoryWord(age));
  }
}

// The memory holds a finished record until the next one completes, whatever commands come in
// between; played inputs start again at every command, which must not reach the record's words.
struct LaterCommandCase {
  const char* name;
  std::size_t readFirst;  // words read through the memory port before the command
  std::uint32_t konfig;   // the later command's word
  CommandCode code;
};

class RecordAfterLaterCommandTest : public testing::TestWithParam<LaterCommandCase> {};

TEST_P(RecordAfterLaterCommandTest, KeepsTheSamplesItWasTakenWith) {
  const LaterCommandCase& c = GetParam();
  constexpr std::int32_t kPlayed = 1000;
  std::vector<SamplePair> samples;
  for (std::int32_t i = 0; i < kPlayed; ++i) samples.push_back({i - 500, (i * 7) % 4000 - 2000});
  ManualClock clock;
  SimulatedCard card(clock, 0x300, std::make_unique<PlayedInputs>(samples));
  IssueCommand(card, 0x300, kStart, CmdStartRun);  // 512 samples at 1 kHz from the command
  clock.Advance(1s);
  ASSERT_EQ(card.phase(), Phase::Complete);
  const Port memory = PortAt(0x300, kMemoryOffset);
  card.PortIn32(memory);  // the stale word
  for (std::size_t i = 0; i < c.readFirst; ++i) card.PortIn32(memory);
  clock.Advance(3ms);
  card.PortOut32(0x300, c.konfig | c.code);
  // Age a is the sample played 511 - a periods after the command, round the played record.
  for (std::size_t age = 0; age < SimulatedCard::kMemoryWords; ++age) {
    const auto played = static_cast<std::size_t>(
        ((511 - static_cast<std::int64_t>(age)) % kPlayed + kPlayed) % kPlayed);
    ASSERT_EQ(DecodeSampleWord(card.MemoryWord(age)), samples[played]) << c.name << " " << age;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RecordAfterLaterCommandTest,
    testing::Values(LaterCommandCase{"reset at 50 MHz, nothing read", 0, WithRateCode(kStart, 0),
                                     CmdResetConfig},
                    LaterCommandCase{"reset at 1 kHz, part read", 700, kStart, CmdResetConfig},
                    LaterCommandCase{"armed at 50 kHz, part read", 1025,
                                     WithBit(WithRateCode(kStart, 6), kLevelTrigger, true),
                                     CmdStartArm},
                    LaterCommandCase{"let's go to an idle card, nothing read", 0, kStart, CmdGo}),
    [](const testing::TestParamInfo<LaterCommandCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

}  // namespace
