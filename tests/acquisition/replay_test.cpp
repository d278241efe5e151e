// A saved record played through the simulated card, read out as the program reads a record.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "acquisition/readout.h"
#include "card/control_word.h"
#include "card/simulated/clock.h"
#include "card/simulated/played_inputs.h"
#include "card/simulated/simulated_card.h"

namespace {

using namespace std::chrono_literals;
using namespace card;

constexpr std::uint32_t kStart = 0x007F8074;  // 1 kHz, 512 after the trigger, level 127

// 512 samples: a ramp on channel 1, its negative on channel 2, so every sample is its own.
std::vector<SamplePair> Ramp(std::size_t n = 512) {
  std::vector<SamplePair> samples;
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::int32_t>(i) * 3 - 700;
    samples.push_back({v, -v});
  }
  return samples;
}

// A square wave on the chosen channel: low (-1000) for 100 samples, high (+1000) for 200, low
// for 212; the other channel stays at 0.
std::vector<SamplePair> Square(bool channel2) {
  std::vector<SamplePair> samples;
  for (int i = 0; i < 512; ++i) {
    const std::int32_t v = (i >= 100 && i < 300) ? 1000 : -1000;
    samples.push_back(channel2 ? SamplePair{0, v} : SamplePair{v, 0});
  }
  return samples;
}

class ReplayTest : public testing::Test {
 protected:
  void Play(std::vector<SamplePair> samples) {
    card_ = std::make_unique<SimulatedCard>(clock_, 0x300,
                                            std::make_unique<PlayedInputs>(std::move(samples)));
  }
  // One acquisition: the start command, the card's time until the record is complete, the
  // readout of lastIndex + 1 samples.
  void Record(std::uint32_t konfig, CommandCode start, std::uint16_t lastIndex,
              std::chrono::nanoseconds wait = 40s) {
    IssueCommand(*card_, 0x300, konfig, start);
    clock_.Advance(wait);
    ASSERT_EQ(card_->PortIn8(0x300) & kStateMask, 0) << "the record is not complete";
    acquisition::ReadSampleMemory(*card_, 0x300, buffers_, lastIndex);
  }
  SamplePair At(std::size_t i) const { return {buffers_.Inp1[i], buffers_.Inp2[i]}; }

  ManualClock clock_;
  std::unique_ptr<SimulatedCard> card_;
  acquisition::SampleBuffers buffers_;
};

TEST_F(ReplayTest, ARecordOfTheSavedLengthHoldsTheSavedSamples) {
  const auto saved = Ramp();
  Play(saved);
  for (const int rate : {7, 4, 0}) {  // the rate changes only how long a record takes
    Record(WithRateCode(kStart, rate), CmdStartRun, 511);
    for (std::size_t i = 0; i < saved.size(); ++i) ASSERT_EQ(At(i), saved[i]) << i;
  }
}

TEST_F(ReplayTest, EachStartPlaysFromTheFirstSampleAgain) {
  const auto saved = Ramp();
  Play(saved);
  IssueCommand(*card_, 0x300, kStart, CmdResetConfig);
  clock_.Advance(3s);  // the record played on meanwhile
  Record(kStart, CmdStartRun, 511);
  EXPECT_EQ(At(0), saved[0]);
  clock_.Advance(1234567ns);
  Record(kStart, CmdStartRun, 511);
  EXPECT_EQ(At(0), saved[0]);
  EXPECT_EQ(At(511), saved[511]);
}

TEST_F(ReplayTest, LongerRecordsLoopAndTheSamplesBeforeTheStartAreTheRecordsEnd) {
  const auto saved = Ramp(300);
  Play(saved);
  // 32768 after the start: the 300 saved samples over and over.
  Record(WithLengthCode(kStart, 3), CmdStartRun, 32767);
  for (std::size_t i = 0; i < 32768; ++i) ASSERT_EQ(At(i), saved[i % 300]) << i;
  // 256 after the start, 512 read: the first 256 are those played before it, the end looped.
  Record(WithLengthCode(kStart, 0), CmdStartRun, 511);
  for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(At(i), saved[(i + 300 - 256) % 300]) << i;
  for (std::size_t i = 256; i < 512; ++i) ASSERT_EQ(At(i), saved[i - 256]) << i;
}

// The level trigger on a played square wave: the record starts at the edge it asks for.
struct EdgeCase {
  bool channel2;
  bool falling;
  std::size_t edge;  // the first sample past the level
};

class ReplayEdgeTest : public ReplayTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(ReplayEdgeTest, TheRecordStartsAtTheEdge) {
  const auto [channel2, falling, edge] = GetParam();
  const auto saved = Square(channel2);
  Play(saved);
  std::uint32_t konfig = WithBit(kStart, kLevelTrigger, true);  // level 127: code 2032, -15
  konfig = WithBit(WithBit(konfig, kTriggerFromChannel2, channel2), kLevelEdge, falling);
  Record(konfig, CmdStartArm, 511);
  const auto value = [&](std::size_t i) { return channel2 ? At(i).channel2 : At(i).channel1; };
  EXPECT_EQ(value(0), falling ? -1000 : 1000);
  for (std::size_t i = 0; i < 512; ++i) {
    ASSERT_EQ(At(i), saved[(edge + i) % saved.size()]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, ReplayEdgeTest,
                         testing::Values(EdgeCase{false, false, 100}, EdgeCase{false, true, 300},
                                         EdgeCase{true, false, 100}, EdgeCase{true, true, 300}));

TEST_F(ReplayTest, ALevelTheRecordNeverCrossesWaitsForLetsGo) {
  Play(Square(false));
  const std::uint32_t konfig = WithTriggerLevel(WithBit(kStart, kLevelTrigger, true), 252);
  IssueCommand(*card_, 0x300, konfig, CmdStartArm);
  clock_.Advance(100s);
  EXPECT_EQ(card_->PortIn8(0x300) & kStateMask, 1);  // armed
  IssueCommand(*card_, 0x300, konfig, CmdGo);
  clock_.Advance(1s);
  EXPECT_EQ(card_->PortIn8(0x300) & kStateMask, 0);
}

// The pulse train runs in step with each command (its first rising edge 100 ms, 100 samples at
// 1 kHz, after it; the falling edge 20 ms later): an externally triggered record is the same
// whenever it is taken.
TEST_F(ReplayTest, TheExternalTriggerRunsInStepWithThePlayback) {
  const auto saved = Ramp();
  Play(saved);
  const std::int64_t period = SimulatedInputs::kExternalPeriodNs;
  const std::uint32_t rising = WithBit(kStart, kExternalTrigger, true);
  const std::uint32_t falling = WithBit(rising, kExternalEdge, true);
  for (const std::int64_t start : {std::int64_t{0}, 10 * period + 1000, 7 * period / 3}) {
    clock_.Set(start);
    Record(rising, CmdStartArm, 511);
    EXPECT_EQ(At(0), saved[100]) << start;
    clock_.Advance(1234567ns);
    Record(falling, CmdStartArm, 511);
    EXPECT_EQ(At(0), saved[120]) << start;
    EXPECT_EQ(At(100), saved[220]) << start;
  }
}

TEST_F(ReplayTest, TheLivePortShowsTheSampleBeingPlayed) {
  const auto saved = Ramp();
  Play(saved);
  IssueCommand(*card_, 0x300, kStart, CmdResetConfig);  // 1 kHz from now
  clock_.Advance(3500us);
  EXPECT_EQ(DecodeSampleWord(card_->PortIn32(0x30C)), saved[3]);
  clock_.Advance(1s);
  EXPECT_EQ(DecodeSampleWord(card_->PortIn32(0x30C)), saved[1003 % 512]);
}

TEST_F(ReplayTest, TheWholeRangeOfASampleWordPlays) {
  const std::vector<SamplePair> saved{{kLowestSample, kHighestSample}, {2048, -2047}, {0, 4000}};
  Play(saved);
  Record(WithLengthCode(kStart, 3), CmdStartRun, 32767);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(At(i), saved[i]);
}

}  // namespace
