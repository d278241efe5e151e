// The SCPI server's command layer on a card that fails: the failed take is queued as -240
// (Hardware error) or -241 (Hardware missing, the driver's "I/O error 19" of a removed card)
// with its reason, a line waiting in *OPC? or *WAI goes on, and the next lines are answered.
// The acquisition thread's wakes are read as the server's loop reads them, blocking: a take
// that never ended would hang here (ctest's time-out), not pass.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/failing_card.h"
#include "tests/support/temp_dir.h"
#include "tools/server/scope_commands.h"

namespace {

using namespace std::chrono_literals;
using testing_support::FailingCard;

class ServerFailingCardTest : public testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1); }
  void TearDown() override {
    scope_.reset();  // its thread may wake the loop until it ends
    ::close(wake_);
  }

  void Start() {
    scope_.reset();  // its acquisition thread drives the session
    auto card = std::make_unique<FailingCard>(clock_);
    card_ = card.get();
    card_->step = 250ms;
    session::CardSettings settings;
    settings.rateCode = 0;  // a bound of 1.001 s: five status reads of the card's clock
    session_ = session::Session::OnPorts(std::move(card), 0x300, clock_, settings);
    scope_ = std::make_unique<server::Scope>(*session_, wake_, "Test");
  }

  // One line as the server's loop runs it: refreshed before it, and while it waits in *OPC?
  // or *WAI, refreshed after each wake of the acquisition until it goes on. The replies.
  std::string Line(const std::string& line) {
    std::string out;
    scope_->Refresh(out);
    scope_->Interpreter().Run(line, out);
    while (scope_->Interpreter().Waiting()) {
      std::uint64_t wakes = 0;
      if (::read(wake_, &wakes, sizeof wakes) != sizeof wakes) ADD_FAILURE() << "no wake";
      scope_->Refresh(out);
    }
    return out;
  }

  // Runs `line` at once, without refreshing before it.
  std::string Now(const std::string& line) {
    std::string out;
    scope_->Interpreter().Run(line, out);
    return out;
  }
  // Blocks until the acquisition has woken the loop `count` times (a take: its start and end).
  void AwaitWakes(std::uint64_t count) {
    for (std::uint64_t seen = 0; seen < count;) {
      std::uint64_t wakes = 0;
      ASSERT_EQ(::read(wake_, &wakes, sizeof wakes), static_cast<ssize_t>(sizeof wakes));
      seen += wakes;
    }
  }

  testing_support::TempDir dir_;
  card::ManualClock clock_;
  FailingCard* card_ = nullptr;
  int wake_ = ::eventfd(0, EFD_CLOEXEC);
  std::unique_ptr<session::Session> session_;
  std::unique_ptr<server::Scope> scope_;
};

struct FailureCase {
  const char* what;
  std::optional<int> errorNumber;  // else the state bits never finish
  std::uint8_t busy;               // the status byte while they do not
  std::string error;               // SYST:ERR?'s reply
};

TEST_F(ServerFailingCardTest, AFailedTakeIsQueuedWithItsReasonAndTheServerGoesOn) {
  const FailureCase cases[] = {
      {"never finishes",
       {},
       FailingCard::kBusy,
       "-240,\"Hardware error; the card did not finish its record in 1.001 s (status byte "
       "0x91)\""},
      {"gone from the bus",
       {},
       0xFF,
       "-241,\"Hardware missing; the card no longer answers: its status byte reads 0xFF.\""},
      {"removed", ENODEV, FailingCard::kBusy, "-241,\"Hardware missing; I/O error 19.\""},
      {"I/O error", EIO, FailingCard::kBusy, "-240,\"Hardware error; I/O error 5.\""},
  };
  for (const FailureCase& c : cases) {
    Start();
    EXPECT_EQ(Line("*TST?"), "0\n") << c.what;
    card_->errorNumber = c.errorNumber;
    card_->busy = c.busy;
    // *OPC? answers once the take has failed; *WAI lets the rest of its line run.
    EXPECT_EQ(Line("INIT;*OPC?"), "1\n") << c.what;
    EXPECT_EQ(Line("SYST:ERR?"), c.error + "\n") << c.what;
    EXPECT_EQ(Line("INIT;*WAI;*IDN?"), "Oscyloskop,Test,0," OSCYLOSKOP_VERSION "\n") << c.what;
    EXPECT_EQ(Line("SYST:ERR?;SYST:ERR?"), c.error + ";0,\"No error\"\n") << c.what;
    EXPECT_EQ(Line("*TST?;ACQ:REC?;INIT:CONT?"), "1;0;0\n") << c.what;
    EXPECT_EQ(Line("WAV:POIN?"), "") << c.what;
    EXPECT_EQ(Line("SYST:ERR?"), "-230,\"Data corrupt or stale; no record yet: send INIT\"\n")
        << c.what;
  }
}

TEST_F(ServerFailingCardTest, ACardThatAnswersAgainGivesItsRecord) {
  Start();
  EXPECT_EQ(Line("INIT;*OPC?"), "1\n");
  card_->finishAfter = 0;
  EXPECT_EQ(Line("SYST:ERR?;INIT;*OPC?;ACQ:REC?;WAV:POIN?;SYST:ERR?"),
            "-240,\"Hardware error; the card did not finish its record in 1.001 s (status byte "
            "0x91)\";1;1;1024;0,\"No error\"\n");
}

// The take may end before the line comes to *OPC? or *WAI (a quick record, a card gone): the
// rest of the line then reads that record or that failure, as after a wait. Here the take ends
// between INIT and *OPC? for certain: the two run as two calls, without the loop's refresh.
TEST_F(ServerFailingCardTest, ATakeEndedBeforeOpcIsReadByTheRestOfTheLine) {
  Start();
  card_->finishAfter = 0;
  const std::pair<const char*, const char*> syncs[] = {{"*OPC?", "1;"}, {"*WAI", ""}, {"*OPC", ""}};
  int taken = 0;
  for (const auto& [sync, reply] : syncs) {
    EXPECT_EQ(Now("INIT"), "");
    AwaitWakes(2);
    ++taken;
    EXPECT_EQ(Now(std::string(sync) + ";ACQ:REC?;WAV:POIN?;SYST:ERR?"),
              reply + std::to_string(taken) + ";1024;0,\"No error\"\n")
        << sync;
  }
  card_->finishAfter.reset();
  EXPECT_EQ(Now("INIT"), "");
  AwaitWakes(2);
  EXPECT_EQ(Now("*OPC?;SYST:ERR?;ACQ:REC?"),
            "1;-240,\"Hardware error; the card did not finish its record in 1.001 s (status byte "
            "0x91)\";3\n");
}

}  // namespace
