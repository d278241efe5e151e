/*
 * Checks the card's 32-bit control word: how it is put together, changed field by field, shown as
 * text and sent to the port. The helpers take a word and return a new one, so most tests start
 * from one common start value and compare the whole result, which also shows that the other bits
 * stayed as they were. The length and rate tables are checked beside it, and commands go to a port
 * double that records each write.
 */
#include "card/control_word.h"

#include <gtest/gtest.h>

#include "tests/support/recording_ports.h"

namespace {

using namespace card;

// Made of trigger level 127 (0x7F) from bit 16 up, the input range bit 0x8000, rate code 7 shifted
// by 4 (0x70) and length code 1 shifted by 2 (0x04).
constexpr std::uint32_t kStart = 0x007F8074;

TEST(ControlWordTest, StartValueFromLayoutDefaults) {
  EXPECT_EQ(StartKonfig(127, 7, 1), kStart);
  EXPECT_EQ(KonfigText(kStart), "7F8074");
  // Bit 15 is set whatever the arguments: 3 shifted by 16 is 0x30000, and 0x8000 comes on top.
  EXPECT_EQ(StartKonfig(3, 0, 0), 0x00038000u);
}

struct BitCase {
  KonfigBit bit;
  std::uint32_t checked;
};

class CheckBoxBitTest : public testing::TestWithParam<BitCase> {};

// Unchecking can restore the start value only because each bit in the table is clear in it.
TEST_P(CheckBoxBitTest, CheckingSetsOnlyItsBitAndUncheckingRestores) {
  const auto [bit, expected] = GetParam();
  const std::uint32_t on = WithBit(kStart, bit, true);
  EXPECT_EQ(on, expected);
  EXPECT_EQ(WithBit(on, bit, false), kStart);
}

// The boxes take bits 7 to 14 in this order, so the added value doubles from 0x80 to 0x4000.
INSTANTIATE_TEST_SUITE_P(
    Boxes, CheckBoxBitTest,
    testing::Values(BitCase{kShowTrigger, 0x007F80F4}, BitCase{kExternalTrigger, 0x007F8174},
                    BitCase{kExternalEdge, 0x007F8274}, BitCase{kLevelTrigger, 0x007F8474},
                    BitCase{kLevelEdge, 0x007F8874}, BitCase{kTriggerFromChannel2, 0x007F9074},
                    BitCase{kX100, 0x007FA074}, BitCase{kIoAsOutput, 0x007FC074}));

// This bit is already set in the start value, so it is tested the other way round, cleared first.
TEST(ControlWordTest, InputRangeBoxClearsAndSetsBit15) {
  EXPECT_EQ(WithBit(kStart, kInputRange, false), 0x007F0074u);
  EXPECT_EQ(WithBit(0x007F0074, kInputRange, true), kStart);
}

TEST(ControlWordTest, LevelTriggerChangesFourthDigitOfText) {
  EXPECT_EQ(KonfigText(WithBit(kStart, kLevelTrigger, true)), "7F8474");
}

TEST(ControlWordTest, TriggerLevelReplacesBits16To31Only) {
  EXPECT_EQ(WithTriggerLevel(kStart, 252), 0x00FC8074u);
  EXPECT_EQ(WithTriggerLevel(kStart, 3), 0x00038074u);
  EXPECT_EQ(TriggerLevelOf(WithTriggerLevel(kStart, 200)), 200);
}

TEST(ControlWordTest, RateAndLengthFields) {
  // Code 2 replaces code 7 in bits 4 to 6, so 0x74 becomes 0x24; length code 3 then fills bits 2
  // and 3, giving 0x2C.
  const std::uint32_t rate2 = WithRateCode(kStart, 2);
  EXPECT_EQ(rate2, 0x007F8024u);
  EXPECT_EQ(RateText(2), "12,5MHz");
  const std::uint32_t length3 = WithLengthCode(rate2, 3);
  EXPECT_EQ(length3, 0x007F802Cu);
  EXPECT_EQ(LengthCodeOf(length3), 3);
  EXPECT_EQ(RateCodeOf(length3), 2);
  EXPECT_EQ(WithLengthCode(length3, 0), 0x007F8020u);
}

// The last index is one less than the number of samples shown. Positions 2 and 3 share 32767 and
// differ in the samples after the trigger: 28 x 1024 = 28672 against 32768.
struct LengthCase {
  int position;
  std::uint16_t lastIndex;
  const char* label11;
  const char* label8;
  std::uint32_t postSamples;
};

class LengthTableTest : public testing::TestWithParam<LengthCase> {};

TEST_P(LengthTableTest, RowOfPosition) {
  const auto& c = GetParam();
  const LengthRow& row = LengthTable(c.position);
  EXPECT_EQ(row.lastIndex, c.lastIndex);
  EXPECT_EQ(row.label11, c.label11);
  EXPECT_EQ(row.label8, c.label8);
  EXPECT_EQ(PostTriggerSamples(c.position), c.postSamples);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LengthTableTest,
    testing::Values(LengthCase{0, 511, "256B", "Pokazujemy 512 probek", 256},
                    LengthCase{1, 1023, "512B", "Pokazujemy 1k probek", 512},
                    LengthCase{2, 32767, "28kB", "Pokazujemy 32k probek", 28672},
                    LengthCase{3, 32767, "32kB", "Pokazujemy 32k probek", 32768}));

TEST(ControlWordTest, RateTexts) {
  // The texts use a decimal comma, while the numeric rate for the same code is 12.5e6.
  const char* expected[] = {"50MHz", "25MHz", "12,5MHz", "5MHz", "1MHz", "500kHz", "50kHz", "1kHz"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(RateText(i), expected[i]) << i;
  EXPECT_DOUBLE_EQ(SampleRateHz(7), 1000.0);
  EXPECT_DOUBLE_EQ(SampleRateHz(2), 12.5e6);
}

// Short values are padded with zeros to six digits, and longer ones are not cut.
TEST(ControlWordTest, KonfigTextIsUppercaseAtLeastSixDigits) {
  EXPECT_EQ(KonfigText(0), "000000");
  EXPECT_EQ(KonfigText(0xABC), "000ABC");
  EXPECT_EQ(KonfigText(0x00FCFFFC), "FCFFFC");
  EXPECT_EQ(KonfigText(0x12345678), "12345678");
}

// The codes 0 to 3 fall into the two lowest bits, which are clear in the start value, so 0x74
// becomes 0x75, 0x76 and 0x77.
TEST(ControlWordTest, IssueCommandWritesWordPlusCodeToControlRegister) {
  testing_support::RecordingPorts ports;
  IssueCommand(ports, 0x300, kStart, CmdResetConfig);
  IssueCommand(ports, 0x300, kStart, CmdStartArm);
  IssueCommand(ports, 0x300, kStart, CmdGo);
  IssueCommand(ports, 0xFFFF, kStart, CmdStartRun);
  using testing_support::PortAccess;
  EXPECT_EQ(ports.log, (std::vector<PortAccess>{{PortAccess::Out32, 0x300, 0x007F8074},
                                                {PortAccess::Out32, 0x300, 0x007F8075},
                                                {PortAccess::Out32, 0x300, 0x007F8076},
                                                {PortAccess::Out32, 0xFFFF, 0x007F8077}}));
}

}  // namespace
