// The session on a card that fails: a free-running record the card never finishes ends the take
// with its reason once twice the card's whole memory's time (and a second) has passed; a slow
// card within that time still gives its record; a wait for a trigger has no bound; a removed card's
// error reaches the caller.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "errors/runtime_error.h"
#include "session/acquisition_session.h"
#include "tests/support/failing_card.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using session::CardSettings;
using testing_support::FailingCard;

class FailingCardTest : public testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1); }

  // A session on a failing card at $0300 with `settings`; `card_` stays the test's to steer.
  std::unique_ptr<session::Session> Open(const CardSettings& settings) {
    auto card = std::make_unique<FailingCard>(clock_);
    card_ = card.get();
    card_->stop = &stop_;
    return session::Session::OnPorts(std::move(card), 0x300, clock_, settings);
  }
  // The take's error text, "stopped" or the record's sample count.
  std::string Outcome(session::Session& session) {
    try {
      const std::optional<session::Record> record = session.Take(stop_);
      return record ? std::to_string(record->data.inp1.size()) + " samples" : "stopped";
    } catch (const errors::RuntimeError& error) {
      return error.what();
    }
  }

  testing_support::TempDir dir_;
  card::ManualClock clock_;
  FailingCard* card_ = nullptr;
  std::atomic<bool> stop_{false};
};

TEST_F(FailingCardTest, TheStartUpFindsTheCard) {
  auto session = Open({});
  EXPECT_EQ(session->Caption(), "  Karta zainstalowana pod adresem  -  $0300");
  EXPECT_EQ(card_->starts, 0);
}

struct WaitCase {
  int rateCode;
  CardSettings::Trigger trigger;
  std::chrono::nanoseconds step;  // of the card's clock per status read
  std::optional<int> finishAfter;
  std::string outcome;
};

TEST_F(FailingCardTest, AFreeRunningRecordTheCardNeverFinishesEndsTheTake) {
  using Trigger = CardSettings::Trigger;
  // The bound: twice 32768 samples at the rate, and a second (1.00131072 s at 50 MHz, 66.536 s
  // at 1 kHz).
  const WaitCase cases[] = {
      {0,
       Trigger::Free,
       250ms,
       {},
       "the card did not finish its record in 1.001 s (status byte 0x91)"},
      {0,
       Trigger::Free,
       1001ms,
       {},
       "the card did not finish its record in 1.001 s (status byte 0x91)"},
      {7,
       Trigger::Free,
       1s,
       {},
       "the card did not finish its record in 66.54 s (status byte 0x91)"},
      // Slow, but done within its time: 66 s at 1 kHz, 1 s at 50 MHz.
      {7, Trigger::Free, 1s, 66, "1024 samples"},
      {0, Trigger::Free, 10ms, 100, "1024 samples"},
      {0, Trigger::Free, 1001ms, 1, "1024 samples"},
      // Armed: the trigger may come at any time, so only ABOR (the stop flag) ends the wait,
      // here after the card's clock ran for 1000 s.
      {0, Trigger::Level, 1s, {}, "stopped"},
      {0, Trigger::External, 1s, {}, "stopped"},
      {0, Trigger::Both, 1s, {}, "stopped"},
  };
  for (const WaitCase& c : cases) {
    CardSettings settings;
    settings.rateCode = c.rateCode;
    settings.trigger = c.trigger;
    auto session = Open(settings);
    card_->step = c.step;
    card_->finishAfter = c.finishAfter;
    card_->stopAfter = 1000;
    stop_ = false;
    const std::string at = std::to_string(c.rateCode) + ", " + std::to_string(c.step.count());
    EXPECT_EQ(Outcome(*session), c.outcome) << at;
    EXPECT_EQ(card_->starts, 1) << at;
    // The next take waits for the card anew.
    card_->finishAfter = 0;
    stop_ = false;
    EXPECT_EQ(Outcome(*session), "1024 samples") << at;
  }
}

TEST_F(FailingCardTest, TheBoundIsTwiceTheWholeMemorysTimeAndASecond) {
  // 2 x 32768 / rate + 1 s, worked out by hand.
  const std::pair<int, std::chrono::nanoseconds> limits[] = {{0, 1'001'310'720ns},
                                                             {3, 1'013'107'200ns},
                                                             {4, 1'065'536'000ns},
                                                             {6, 2'310'720'000ns},
                                                             {7, 66'536'000'000ns}};
  for (const auto& [code, limit] : limits) EXPECT_EQ(session::FreeRunLimit(code), limit) << code;
}

TEST_F(FailingCardTest, AStatusByteWithoutTheCardsIdentityEndsEveryWait) {
  using Trigger = CardSettings::Trigger;
  // Identity 9 in bits 4-7 is the card; the empty bus reads all ones.
  const std::pair<std::uint8_t, const char*> statuses[] = {
      {0xFF, "0xFF"}, {0x81, "0x81"}, {0x13, "0x13"}};
  for (const Trigger trigger : {Trigger::Free, Trigger::Level, Trigger::External}) {
    for (const auto& [status, text] : statuses) {
      CardSettings settings;
      settings.trigger = trigger;
      auto session = Open(settings);
      card_->busy = status;
      card_->stopAfter = 1000;
      stop_ = false;
      EXPECT_EQ(Outcome(*session),
                std::string("the card no longer answers: its status byte reads ") + text);
      EXPECT_EQ(card_->busyReads, 1) << text;
    }
  }
}

TEST_F(FailingCardTest, ARemovedCardsErrorReachesTheCaller) {
  auto session = Open({});
  card_->errorNumber = ENODEV;
  EXPECT_EQ(Outcome(*session), "I/O error 19");
  EXPECT_THROW(session->Stop(), errors::RuntimeError);
}

}  // namespace
