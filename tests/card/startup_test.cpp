/*
 * Runs the card start-up against ports that record their accesses and a fake finder that supplies
 * the bar.txt content, and checks what comes out. The start-up tests pass a RecordingPorts and a
 * line to the RunStartup helper, then compare the returned Outcome and the port log with exact
 * values. A nullopt line stands for a missing bar.txt. The log matters as much as the state: a
 * start-up that fails must not have written to a port.
 */
#include "card/startup.h"

#include <gtest/gtest.h>

#include "errors/runtime_error.h"
#include "tests/support/fake_finder.h"
#include "tests/support/recording_ports.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FakeFinder;
using testing_support::PortAccess;
using testing_support::RecordingPorts;
using testing_support::TempDir;

// What one start-up left behind. The state is filled in place, so changes made before an exception
// stay visible; caption is empty if the callback never ran, and error is "" if no RuntimeError was
// thrown.
struct Outcome {
  card::CardState state;
  std::optional<std::string> caption;
  std::string error;
};

// The start-up with the card located while it runs, or (early) before it begins.
Outcome RunStartup(RecordingPorts& ports, std::optional<std::string> barContent,
                   bool early = false) {
  TempDir dir;
  FakeFinder finder(dir, barContent);
  card::FinderLocator locator(ports, finder, dir / "bar.txt");
  std::optional<card::EarlyLocation> located;
  if (early) {
    // Outside the try on purpose: a failure to locate has to be held back until the start-up asks
    // for the card, or it would escape this helper instead of reaching outcome.error.
    located.emplace(locator);
    EXPECT_EQ(finder.runs, 1);
    std::filesystem::remove(dir / "bar.txt");  // read once, before the start-up
  }
  Outcome outcome;
  try {
    // The cast gives both branches of the conditional the common base type; two different locator
    // classes would not compile there.
    card::RunStartup(outcome.state, ports,
                     located ? static_cast<card::CardLocator&>(*located) : locator, {},
                     [&](const std::string& caption) { outcome.caption = caption; });
  } catch (const errors::RuntimeError& error) {
    outcome.error = error.what();
  }
  // Still one run, after failures too: the start-up must not search again when the card was
  // located early.
  EXPECT_EQ(finder.runs, 1);
  return outcome;
}

// CardBase is left to the caller, because it depends on where the start-up stopped: 0 after a bad
// line, 0x300 after refused ports.
void ExpectUntouched(const Outcome& outcome, const RecordingPorts& ports) {
  EXPECT_FALSE(outcome.caption.has_value());
  EXPECT_EQ(outcome.state.konfig, 0u);
  EXPECT_EQ(outcome.state.LastIndex, 0u);
  EXPECT_TRUE(ports.Writes().empty());
}

class CardPresentTest : public testing::TestWithParam<const char*> {};

TEST_P(CardPresentTest, FindsCardAndLoadsStartValue) {
  RecordingPorts ports;
  ports.fallback[0x300] = 0x90;
  const Outcome outcome = RunStartup(ports, std::string(GetParam()));
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.state.CardBase, 0x300);
  EXPECT_EQ(outcome.caption, "  Karta zainstalowana pod adresem  -  $0300");
  EXPECT_EQ(outcome.state.LastIndex, 511);
  EXPECT_EQ(outcome.state.konfig, 0x007F8074u);
  EXPECT_EQ(ports.attached, std::vector<card::Port>{0x300});
  // The order counts: the 8-bit presence read comes first, then the single 32-bit configuration
  // write.
  EXPECT_EQ(ports.log, (std::vector<PortAccess>{{PortAccess::In8, 0x300, 0x90},
                                                {PortAccess::Out32, 0x300, 0x007F8074}}));
}

// Leading spaces are accepted and the line ends at the carriage return. 66304 - 65536 = 768, so
// the last form gives 0x300 as well.
INSTANTIATE_TEST_SUITE_P(BaseForms, CardPresentTest,
                         testing::Values("768", "$300", "0x300", "   768", "768\r\nignored",
                                         "$0300\r\n", "66304" /* 0x10300: low 16 bits */));

struct StatusCase {
  std::uint32_t status;
  bool found;
};

class PresenceTest : public testing::TestWithParam<StatusCase> {};

// Only the upper four bits decide: 0x93 >> 4 is 9, so the card is found, while 0x09 has its 9 in
// the lower half and is not.
TEST_P(PresenceTest, IdentityNineInHighNibble) {
  RecordingPorts ports;
  ports.fallback[0x300] = GetParam().status;
  const Outcome outcome = RunStartup(ports, "768");
  EXPECT_EQ(outcome.caption, GetParam().found ? card::FoundCaption(0x300) : card::kNotFoundCaption);
  // The configuration goes to CardBase either way.
  EXPECT_EQ(ports.Writes(), (std::vector<PortAccess>{{PortAccess::Out32, 0x300, 0x007F8074}}));
  EXPECT_EQ(outcome.state.LastIndex, 511);
}

INSTANTIATE_TEST_SUITE_P(Status, PresenceTest,
                         testing::Values(StatusCase{0x90, true}, StatusCase{0x93, true},
                                         StatusCase{0x9F, true}, StatusCase{0xFF, false},
                                         StatusCase{0x80, false}, StatusCase{0x09, false},
                                         StatusCase{0x00, false}));

TEST(StartupTest, CaptionAlwaysHasFourHexDigits) {
  EXPECT_EQ(card::FoundCaption(0x1F), "  Karta zainstalowana pod adresem  -  $001F");
  EXPECT_EQ(card::FoundCaption(0xE000), "  Karta zainstalowana pod adresem  -  $E000");
}

TEST(StartupTest, MissingBarFileLeavesEverythingUntouched) {
  RecordingPorts ports;
  const Outcome outcome = RunStartup(ports, std::nullopt);
  EXPECT_EQ(outcome.error, "File not found");
  EXPECT_EQ(outcome.state.CardBase, 0);
  ExpectUntouched(outcome, ports);
  // Not even a read: without an address the ports are never accessed.
  EXPECT_TRUE(ports.log.empty());
}

class BadLineTest : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(BadLineTest, RejectsWithQuotedLineAndTouchesNothing) {
  RecordingPorts ports;
  const Outcome outcome = RunStartup(ports, std::string(GetParam().first));
  EXPECT_EQ(outcome.error, GetParam().second);
  EXPECT_EQ(outcome.state.CardBase, 0);
  ExpectUntouched(outcome, ports);
  EXPECT_TRUE(ports.log.empty());
}

// An empty file counts as an empty line, not as a missing file. Unlike leading spaces, a trailing
// one is refused, and a bare line feed does not end the line, so it shows up inside the quotes.
// 4294967296 is 2^32, one more than 32 bits hold, and is refused rather than wrapped to 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadLineTest,
    testing::Values(std::pair{"", "'' is not a valid integer value"},
                    std::pair{"768 \r\n", "'768 ' is not a valid integer value"},
                    std::pair{"-$300", "'-$300' is not a valid integer value"},
                    std::pair{"768\n", "'768\n' is not a valid integer value"},
                    std::pair{"card", "'card' is not a valid integer value"},
                    std::pair{"4294967296", "'4294967296' is not a valid integer value"},
                    std::pair{"\x01\x02\xFF", "'\x01\x02\xFF' is not a valid integer value"}));

TEST(StartupTest, RefusedPortsStopAtPresenceTest) {
  RecordingPorts ports;
  // Throws at the first port access, the presence read, which comes after CardBase is set and
  // before the configuration write.
  ports.onAccess = [] { throw errors::RuntimeError(errors::kPrivilegedInstruction); };
  const Outcome outcome = RunStartup(ports, "768");
  EXPECT_EQ(outcome.error, "Privileged instruction");
  EXPECT_EQ(outcome.state.CardBase, 0x300);  // already set
  ExpectUntouched(outcome, ports);
}

// Located ahead of the start-up, the card is taken from the same bar.txt read, and a failure
// shows at the same step with the same message.
class EarlyLocationTest : public testing::TestWithParam<std::optional<std::string>> {};

TEST_P(EarlyLocationTest, GivesTheSameOutcomeAsLocatingDuringTheStartup) {
  RecordingPorts live;
  RecordingPorts early;
  live.fallback[0x300] = early.fallback[0x300] = 0x90;
  const Outcome during = RunStartup(live, GetParam());
  const Outcome ahead = RunStartup(early, GetParam(), true);
  EXPECT_EQ(ahead.error, during.error);
  EXPECT_EQ(ahead.caption, during.caption);
  EXPECT_EQ(ahead.state.CardBase, during.state.CardBase);
  EXPECT_EQ(ahead.state.konfig, during.state.konfig);
  EXPECT_EQ(ahead.state.LastIndex, during.state.LastIndex);
  // Equal logs show that locating early neither adds port accesses nor changes their order.
  EXPECT_EQ(early.log, live.log);
  EXPECT_EQ(early.attached, live.attached);
}

// Two lines that succeed, a missing file, and "3OO" with letters O in place of zeros, which fails
// as a number.
INSTANTIATE_TEST_SUITE_P(BarFiles, EarlyLocationTest,
                         testing::Values(std::optional<std::string>("768"),
                                         std::optional<std::string>("$0300\r\n"),
                                         std::optional<std::string>(),
                                         std::optional<std::string>("3OO")));

}  // namespace
