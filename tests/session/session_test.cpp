// The headless session the tools share: its settings against the control word's fields, a
// record from the simulated card, a replayed file and the start's failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "formats/write_record.h"
#include "session/acquisition_session.h"
#include "tests/support/temp_dir.h"

namespace {

using session::CardSettings;
using Trigger = CardSettings::Trigger;

// The window's start value: zakres (bit 15), level 127, 1 kHz (7), length code 1.
constexpr std::uint32_t kWindowStart = 0x007F8074;

// One change to the default settings and the whole control word it must give, so a change that
// also disturbs a neighbouring field's bits fails too.
struct FieldCase {
  const char* what;
  std::function<void(CardSettings&)> change;
  std::uint32_t konfig;
};

// Checked in both directions: a default altered in CardSettings alone breaks the first line, and a
// field SettingsOf reads from the wrong bits can break the second.
TEST(SessionSettings, TheDefaultsAreTheWindowsStartValue) {
  EXPECT_EQ(session::KonfigOf(CardSettings{}), kWindowStart);
  EXPECT_EQ(session::SettingsOf(kWindowStart), CardSettings{});
}

TEST(SessionSettings, EachFieldIsItsBitsOfTheControlWord) {
  // Against the start word 0x007F8074, the rate code is shifted left by 4, the length code by 2
  // and the level by 16: level 3 gives 0x00038074. Level and external triggers have a bit each,
  // 0x400 and 0x100, and both together give 0x500.
  const std::vector<FieldCase> cases{
      {"rate 50 MHz", [](CardSettings& s) { s.rateCode = 0; }, 0x007F8004},
      {"rate 12,5 MHz", [](CardSettings& s) { s.rateCode = 2; }, 0x007F8024},
      {"rate 50 kHz", [](CardSettings& s) { s.rateCode = 6; }, 0x007F8064},
      {"256 after the trigger", [](CardSettings& s) { s.lengthCode = 0; }, 0x007F8070},
      {"28672 after the trigger", [](CardSettings& s) { s.lengthCode = 2; }, 0x007F8078},
      {"32768 after the trigger", [](CardSettings& s) { s.lengthCode = 3; }, 0x007F807C},
      {"level trigger", [](CardSettings& s) { s.trigger = Trigger::Level; }, 0x007F8474},
      {"external trigger", [](CardSettings& s) { s.trigger = Trigger::External; }, 0x007F8174},
      {"both triggers", [](CardSettings& s) { s.trigger = Trigger::Both; }, 0x007F8574},
      {"level from channel 2", [](CardSettings& s) { s.levelChannel = 2; }, 0x007F9074},
      {"level edge falling", [](CardSettings& s) { s.levelFalling = true; }, 0x007F8874},
      {"external edge falling", [](CardSettings& s) { s.externalFalling = true; }, 0x007F8274},
      {"level 0", [](CardSettings& s) { s.level = 0; }, 0x00008074},
      {"level 3", [](CardSettings& s) { s.level = 3; }, 0x00038074},
      {"level 252", [](CardSettings& s) { s.level = 252; }, 0x00FC8074},
      {"level 255", [](CardSettings& s) { s.level = 255; }, 0x00FF8074},
      {"zakres off", [](CardSettings& s) { s.inputRange = false; }, 0x007F0074},
      {"x100", [](CardSettings& s) { s.x100 = true; }, 0x007FA074},
      {"pokaz trigger", [](CardSettings& s) { s.showTrigger = true; }, 0x007F80F4},
      {"I/O jako wy", [](CardSettings& s) { s.ioAsOutput = true; }, 0x007FC074},
      {"everything at once",
       [](CardSettings& s) {
         // The values go by position, so they must follow the order of the fields in CardSettings.
         // Each differs from its default, which is why zakres is the one false. The low half adds
         // up as 0x7000 (x100, I/O, channel 2) + 0xF00 (triggers and edges) + 0x80 (pokaz trigger)
         // + 0x30 (rate 3) + 0x8 (length 2) = 0x7FB8.
         s = {3, 2, Trigger::Both, 2, true, true, 200, false, true, true, true};
       },
       0x00C87FB8},
  };
  for (const FieldCase& c : cases) {
    // Fresh defaults for each case, so that no earlier change carries over into the expected word.
    CardSettings settings;
    c.change(settings);
    EXPECT_EQ(session::KonfigOf(settings), c.konfig) << c.what;
    // The way back compares whole settings, so a field lost in either conversion shows here.
    EXPECT_EQ(session::SettingsOf(c.konfig), settings) << c.what;
  }
}

TEST(SessionSettings, SamplesKeptAndTriggerThresholds) {
  // LastIndex + 1 of the length table; the threshold is level x 16 - 2047.
  const std::pair<int, std::uint32_t> kept[] = {{0, 512}, {1, 1024}, {2, 32768}, {3, 32768}};
  // Codes 2 and 3 keep the same 32768 samples, so the kept count alone does not tell the length
  // code.
  for (const auto& [code, samples] : kept) EXPECT_EQ(session::KeptSamples(code), samples) << code;
  // For example 127 x 16 - 2047 = -15: the default level lies just below zero counts, not on it.
  const std::pair<int, std::int32_t> levels[] = {{0, -2047}, {127, -15}, {255, 2033}};
  for (const auto& [level, counts] : levels) EXPECT_EQ(session::LevelCounts(level), counts);
}

// Sessions on the simulated card, with a configuration folder of their own (no calibration:
// counts).
class SessionTest : public testing::Test {
 protected:
  // The 1 replaces a value already in the environment, so a calibration in the user's own folder
  // cannot turn the expected counts into volts. It must be set before a test opens its session.
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1); }

  std::unique_ptr<session::Session> Open(const session::Source& source,
                                         const CardSettings& settings = {}) {
    // What the session writes to messages_ stays in the fixture, which outlives the sessions local
    // to a test's body.
    return session::Session::Open(source, settings, false, messages_, "test");
  }
  // The start's failure text, or "started".
  std::string FailureOf(const session::Source& source) {
    try {
      // The session is dropped at once, as only the start matters here. An exception of another
      // type is not caught and fails the test.
      Open(source);
    } catch (const session::StartFailure& failure) {
      return failure.what();
    }
    return "started";
  }

  testing_support::TempDir dir_;
  std::ostringstream messages_;
};

TEST_F(SessionTest, TheSimulatedCardGivesRecordsOfEachLengthWithTheSettingsInForce) {
  CardSettings settings;
  settings.rateCode = 0;  // 50 MHz: the longest record is under a millisecond of the card's
  auto card = Open({0x300, {}, {}}, settings);
  EXPECT_EQ(card->Caption(), "  Karta zainstalowana pod adresem  -  $0300");
  EXPECT_EQ(card->CardBase(), 0x300);
  EXPECT_FALSE(card->Replaying());
  const std::pair<int, std::size_t> lengths[] = {{0, 512}, {1, 1024}, {2, 32768}, {3, 32768}};
  // Never set, so a take that returns no record cannot be put down to a requested stop.
  const std::atomic<bool> stop{false};
  for (const auto& [code, samples] : lengths) {
    settings.lengthCode = code;
    // A different level for each take, 40 to 43, shows that a record carries the settings applied
    // just before it and not those of the take before.
    settings.level = 40 + code;
    card->Apply(settings);
    const std::optional<session::Record> record = card->Take(stop);
    ASSERT_TRUE(record) << code;
    EXPECT_EQ(record->data.inp1.size(), samples) << code;
    EXPECT_EQ(record->data.inp2.size(), samples) << code;
    EXPECT_EQ(record->data.sampleRateHz, 50e6) << code;
    EXPECT_EQ(record->settings.konfig, session::KonfigOf(settings)) << code;
    EXPECT_EQ(record->settings.triggerLevel, 40 + code) << code;
    ASSERT_TRUE(record->units) << code;
    // Without a calibration the units stay counts, with a factor of 1.
    EXPECT_FALSE((*record->units)[0].volts()) << code;
    EXPECT_EQ((*record->units)[1].perCount, 1.0) << code;
  }
  card->Stop();
}

// A file of 512 samples, every one its own: a ramp on INP1, its mirror on INP2.
formats::RecordData Ramp(double rateHz) {
  formats::RecordData data;
  for (int i = 0; i < 512; ++i) {
    // INP1 rises from -1800 to 511 x 7 - 1800 = 1777. With no value repeated within a channel, a
    // shifted start or swapped channels cannot compare equal.
    data.inp1.push_back(i * 7 - 1800);
    data.inp2.push_back(1800 - i * 7);
  }
  data.sampleRateHz = rateHz;
  return data;
}

// A record of 512 samples after the trigger keeps 1024: the 512 before the start are the file's
// end, looped, and the 512 after it the file from its first sample.
TEST_F(SessionTest, AReplayPlaysItsFileFromTheFirstSampleAtEveryTake) {
  const formats::RecordData saved = Ramp(50e6);
  // The expected 1024 samples are the file twice over: its 512 looped before the start, then its
  // 512 from the first sample.
  std::vector<double> twice1 = saved.inp1, twice2 = saved.inp2;
  twice1.insert(twice1.end(), saved.inp1.begin(), saved.inp1.end());
  twice2.insert(twice2.end(), saved.inp2.begin(), saved.inp2.end());
  const measurements::ValueUnit volts{0.25, measurements::Unit::Volts};
  const auto file = dir_ / "zapis.csv";
  // The result converts to true on a failed write, and the test then ends here rather than
  // replaying a bad file.
  ASSERT_FALSE(formats::WriteRecordFile(file, saved, {volts, volts}));

  auto card = Open({{}, file, {}});
  EXPECT_TRUE(card->Replaying());
  EXPECT_EQ(card->ReplayRateHz(), 50e6);
  // Open was given the default settings, whose rate code is 7 (1 kHz), so the 0 must come from the
  // file's 50 MHz.
  EXPECT_EQ(card->Settings().rateCode, 0);  // the file's rate, which the card has
  const std::atomic<bool> stop{false};
  // The second take shows that playing starts over: going on from where the first ended would have
  // to give the same samples to pass.
  for (int take = 0; take < 2; ++take) {
    const std::optional<session::Record> record = card->Take(stop);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->data.inp1, twice1) << take;
    EXPECT_EQ(record->data.inp2, twice2) << take;
    ASSERT_TRUE(record->units);
    EXPECT_TRUE((*record->units)[0].volts());
    EXPECT_EQ((*record->units)[1].perCount, 0.25);
  }
  EXPECT_EQ(messages_.str(), "");
}

TEST_F(SessionTest, AReplayFileThatIsMissingOrNoRecordDoesNotStart) {
  const auto missing = dir_ / "brak.txt";
  EXPECT_EQ(FailureOf({{}, missing, {}}), missing.string() + ": No such file or directory");
  const auto text = dir_.Write("list.txt", "Drogi Jasiu,\nto nie jest zapis.\n");
  const std::string failure = FailureOf({{}, text, {}});
  // The text has two lines, and the error names the last one because the search for the column
  // heads ran to the end of the file.
  EXPECT_EQ(failure, text.string() +
                         ": line 2: no line of column heads \"NR INP1 INP2\" (which comes before "
                         "the samples in a results file) up to the file's end");
}

}  // namespace
