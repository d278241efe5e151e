/*
 * Checks the splitting of a 32-bit sample word into two channel values and the wraparound of port
 * addresses.
 */
#include "card/ports.h"

#include <gtest/gtest.h>

namespace {

using card::DecodeSampleWord;
using card::SamplePair;

struct DecodeCase {
  card::SampleWord word;
  SamplePair expected;
};

class DecodeSampleWordTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeSampleWordTest, SplitsHalvesAndRemovesOffset) {
  EXPECT_EQ(DecodeSampleWord(GetParam().word), GetParam().expected);
}

// The low half gives the first value, and each half loses 2047: 0xFFFF0000 gives 0 - 2047 = -2047
// and 65535 - 2047 = 63488.
INSTANTIATE_TEST_SUITE_P(
    Words, DecodeSampleWordTest,
    testing::Values(DecodeCase{0x07FF07FF, {0, 0}}, DecodeCase{0x00000000, {-2047, -2047}},
                    DecodeCase{0xFFFF0000, {-2047, 63488}},  // halves are not limited to 12 bits
                    DecodeCase{0x0FFF0000, {-2047, 2048}}, DecodeCase{0x08000800, {1, 1}},
                    DecodeCase{0x07FE0FFF, {2048, -1}}));

TEST(PortAtTest, AddsOffsetsInSixteenBits) {
  // 0xFFFC + 8 is 0x10004, of which only the low 16 bits remain.
  EXPECT_EQ(card::PortAt(0xFFFC, card::kMemoryOffset), 0x0004);
  EXPECT_EQ(card::PortAt(0xFFF4, card::kLiveOffset), 0x0000);
  EXPECT_EQ(card::PortAt(0x0300, card::kLiveOffset), 0x030C);
}

}  // namespace
