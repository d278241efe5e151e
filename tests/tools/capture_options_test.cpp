// oscyloskop-capture's command line: each setting's bits in the control word and the samples
// kept, and each refusal's message.
#include "tools/capture/capture_options.h"

#include <gtest/gtest.h>

namespace {

using capture_tool::ParseCaptureOptions;

// The arguments as the shell would split them, the whole control word they must give, and the last
// sample's index, so 1023 means 1024 samples.
struct WordCase {
  std::vector<std::string> arguments;
  std::uint32_t konfig;
  std::uint16_t lastIndex;
};

class CaptureWordTest : public testing::TestWithParam<WordCase> {};

// Level 127 (bits 16-31), rate 1kHz (code 7, bits 4-6), 512B (code 1, bits 2-3) and the input
// range (bit 15) are the window's start: 0x7F8074.
TEST_P(CaptureWordTest, GivesTheWindowsControlWord) {
  const auto parsed = ParseCaptureOptions(GetParam().arguments);
  // Stops on a refusal, since the lines below read through options; the parser's own message then
  // explains the failure.
  ASSERT_TRUE(parsed.options) << parsed.error;
  // The whole word is compared, so a setting that disturbs another's bits fails too.
  EXPECT_EQ(parsed.options->konfig, GetParam().konfig)
      << std::hex << parsed.options->konfig << " for "
      << testing::PrintToString(GetParam().arguments);
  EXPECT_EQ(parsed.options->lastIndex, GetParam().lastIndex);
}

// Rows differ from the first by a few settings, so the changed bits belong to those. 50MHz with
// 32kB has rate code 0 and length code 3, and 3 << 2 is 0x0C. 28kB has code 2 but ends at index
// 32767 like 32kB. In the level row 200 is 0xC8, and 0x9C against 0x80 adds bits 10, 11 and 12.
// With no trigger, source 2 still sets bit 12 while the falling edge sets no bit.
INSTANTIATE_TEST_SUITE_P(
    Settings, CaptureWordTest,
    testing::Values(WordCase{{}, 0x7F8074, 1023},
                    WordCase{{"--rate", "50MHz", "--length", "32kB"}, 0x7F800C, 32767},
                    WordCase{{"--rate=12.5MHz", "--length=256B"}, 0x7F8020, 511},
                    WordCase{{"--rate", "12,5MHz", "--length", "28kB"}, 0x7F8028, 32767},
                    WordCase{{"--zakres", "off"}, 0x7F0074, 1023},
                    WordCase{{"--trigger", "level", "--edge", "falling", "--source", "2", "--level",
                              "200"},
                             0xC89C74,
                             1023},
                    WordCase{{"--trigger", "external", "--edge", "falling"}, 0x7F8374, 1023},
                    WordCase{{"--trigger", "both"}, 0x7F8574, 1023},
                    // The edge and the source mean nothing without a trigger that uses them.
                    WordCase{{"--edge", "falling", "--source", "2"}, 0x7F9074, 1023},
                    WordCase{{"--x100", "--pokaz-trigger", "--io-jako-wy"}, 0x7FE0F4, 1023}));

// Mixes the forms "--name value" and "--name=value" in one command line; --counts takes no value,
// so it must not swallow the --replay after it.
TEST(CaptureOptionsTest, WhatToKeepAndTheCard) {
  const auto parsed =
      ParseCaptureOptions({"--count", "12", "--duration=2.5", "--output", "noc", "--format", "wav",
                           "--measurements", "m.csv", "--counts", "--replay", "r.sr", "--channels",
                           "A0,A2", "--from", "100", "--average", "16"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const capture_tool::CaptureOptions& o = *parsed.options;
  EXPECT_EQ(o.count, 12u);
  EXPECT_EQ(o.duration, 2.5);
  EXPECT_EQ(o.output, "noc");
  EXPECT_EQ(o.format, formats::Format::Wav);
  EXPECT_EQ(o.measurements, std::filesystem::path("m.csv"));
  EXPECT_TRUE(o.counts);
  EXPECT_EQ(o.average, 16);
  EXPECT_EQ(o.source.replayFile, "r.sr");
  EXPECT_EQ(o.source.simulatedBase, 0x300);  // a replay plays through the simulated card
  EXPECT_EQ(o.source.replayPart.channels, (std::vector<std::string>{"A0", "A2"}));
  EXPECT_EQ(o.source.replayPart.from, 100u);
  EXPECT_FALSE(o.rateGiven);
  EXPECT_EQ(ParseCaptureOptions({"--simulate=0xE000"}).options->source.simulatedBase, 0xE000);
  // 1kHz is also the default: the flag tells that a rate was named, not that it differs.
  EXPECT_TRUE(ParseCaptureOptions({"--rate", "1kHz"}).options->rateGiven);
}

// A refused command line and its complete message; a change of wording in the parser needs the
// same change here.
struct Refusal {
  std::vector<std::string> arguments;
  std::string error;
};

class CaptureRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(CaptureRefusalTest, NamesTheOptionAndWhatItTakes) {
  const auto parsed = ParseCaptureOptions(GetParam().arguments);
  // A refusal must yield no options at all, not a half-filled set beside the message.
  EXPECT_FALSE(parsed.options);
  EXPECT_EQ(parsed.error, GetParam().error);
}

// The -1 after --level is read as its value, not as another option. 1 and 257 lie just outside the
// 2 to 256 of --average. Some options are fine alone but not as combined here: --average 4 with
// --format txt, or --from 5 without --replay.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CaptureRefusalTest,
    testing::Values(
        Refusal{{"--x100=1"}, "--x100 takes no value"},
        Refusal{{"--counts=yes"}, "--counts takes no value"},
        Refusal{{"--simulate=zz"},
                "bad value 'zz' for --simulate: give a port address such as $0300, 768 or 0x300"},
        Refusal{{"--level"}, "--level needs a value"},
        Refusal{{"--level", "-1"}, "bad value '-1' for --level: give a whole number 0..255"},
        Refusal{{"--count", "1.5"},
                "bad value '1.5' for --count: give a whole number of records, 1 or more"},
        Refusal{{"--duration", "inf"},
                "bad value 'inf' for --duration: give a number of seconds "
                "above 0"},
        Refusal{{"--replay", ""}, "--replay needs a file"},
        Refusal{{"--replay", "r.sr", "--channels", "a,b,c"},
                "bad value 'a,b,c' for --channels: give one or two channel names, as NAME or "
                "NAME,NAME"},
        Refusal{{"--replay", "r.sr", "--from", "x"},
                "bad value 'x' for --from: give a sample number from 0"},
        Refusal{{"--from", "5"},
                "--channels and --from choose what --replay plays: give --replay FILE"},
        Refusal{{"--spectrum"}, "--spectrum adds to the measurements: give --measurements FILE"},
        Refusal{{"--average", "4", "--format", "txt"},
                "--average keeps fractions of a count, which --format txt cannot: choose sr, "
                "csv or wav"},
        Refusal{{"--average", "1"},
                "bad value '1' for --average: give a whole number of records from 2 to 256"},
        Refusal{{"--average", "257"},
                "bad value '257' for --average: give a whole number of records from 2 to 256"},
        Refusal{{"extra"}, "unknown argument: 'extra'"}));

}  // namespace
