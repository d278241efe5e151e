/*
 * Runs the acquisition cycle against recorded ports, a fake chart and a fake window, and checks
 * the order and number of port accesses, timer switches and plotted points. A tick of Timer1 sends
 * the start command, polls the status port while pumping messages, then reads the sample memory.
 * Tests reach into that wait through queued callbacks, which change the settings, stop the cycle
 * or start another one inside it. The last two tests check the status and live readouts on their
 * own, without a cycle.
 */
#include "acquisition/acquisition_cycle.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "card/control_word.h"
#include "errors/runtime_error.h"
#include "tests/support/fake_chart.h"
#include "tests/support/recording_ports.h"

namespace {

using acquisition::TimerId;
using testing_support::FakeChart;
using testing_support::PortAccess;
using testing_support::RecordingPorts;

constexpr card::Port kBase = 0x300;
// The low two bits are clear, so adding a command code, 1 to arm or 3 to run, leaves the settings
// untouched; Stop sends the word as it stands.
constexpr std::uint32_t kStart = 0x007F8074;

// The window as the cycle sees it; PumpMessages runs whatever the test queued for that round.
class FakeView : public acquisition::AcquisitionView {
 public:
  bool poz = false;
  bool hard = false;
  std::vector<unsigned> states;
  std::vector<std::pair<int, int>> live;
  // Timer2 on and the others off is the state before Start; Stop brings Timer1 and Timer2 back to
  // it.
  std::map<TimerId, bool> on{
      {TimerId::Timer1, false}, {TimerId::Timer2, true}, {TimerId::Timer3, false}};
  std::vector<std::string> timerLog;
  std::vector<std::function<void()>> pumpRounds;  // one per round; afterwards nothing
  int pumps = 0;

  bool LevelTriggerChecked() const override { return poz; }
  bool ExternalTriggerChecked() const override { return hard; }
  void ShowState(unsigned bits) override { states.push_back(bits); }
  void ShowLive(std::int32_t a, std::int32_t b) override { live.emplace_back(a, b); }
  void SwitchOn(TimerId t) override {
    on[t] = true;
    // Timers are logged by number from 1, so Timer1 gives "on1".
    timerLog.push_back("on" + std::to_string(static_cast<int>(t) + 1));
  }
  void SwitchOff(TimerId t) override {
    on[t] = false;
    timerLog.push_back("off" + std::to_string(static_cast<int>(t) + 1));
  }
  // The round is counted before its callback runs, so a cycle nested in that callback takes the
  // next entry of pumpRounds, not the same one again. Empty entries and rounds past the end do
  // nothing.
  void PumpMessages() override {
    const auto round = static_cast<std::size_t>(pumps++);
    if (round < pumpRounds.size() && pumpRounds[round]) pumpRounds[round]();
  }
  int records = 0;
  void RecordTaken() override { ++records; }
};

// The cycle is declared last because it is handed the other members: it is built after them and
// destroyed before them. The constructor body fills in the state only afterwards, so the cycle has
// to read the state when it ticks, not when it is built.
class AcquisitionCycleTest : public testing::Test {
 protected:
  AcquisitionCycleTest() {
    state->CardBase = kBase;
    state->konfig = kStart;
    state->LastIndex = 511;
    ports.fallback[kBase] = 0x90;  // idle: the record is there at once
    // Both halves are 2047, which decodes to 0 on either channel.
    ports.fallback[0x308] = 0x07FF07FF;
  }
  std::vector<std::uint32_t> Commands() const {
    std::vector<std::uint32_t> commands;
    for (const auto& w : ports.Writes()) commands.push_back(w.value);
    return commands;
  }

  std::unique_ptr<acquisition::ScopeState> state = std::make_unique<acquisition::ScopeState>();
  RecordingPorts ports;
  FakeChart chart;
  FakeView view;
  acquisition::AcquisitionCycle cycle{*state, ports, chart, view};
};

// Start touches no port: the start command waits for Timer1's tick. Stop writes the settings with
// no command code added.
TEST_F(AcquisitionCycleTest, StartAndStopSwitchTimersInOrder) {
  cycle.Start();
  EXPECT_EQ(view.timerLog, (std::vector<std::string>{"on1", "off2", "off3"}));
  EXPECT_TRUE(ports.log.empty());
  view.timerLog.clear();
  cycle.Stop();
  EXPECT_EQ(view.timerLog, (std::vector<std::string>{"off1", "on2"}));
  EXPECT_EQ(Commands(), std::vector<std::uint32_t>{kStart});
}

// The 513 memory reads are LastIndex + 2: one stale word that is dropped, then 512 samples. Timer1
// goes off for the length of the cycle and comes on again at its end.
TEST_F(AcquisitionCycleTest, CardDoneAtOnceGivesTwoStatusReadsAndLastIndexPlusTwoWords) {
  cycle.Timer1Timer();
  EXPECT_EQ(Commands(), std::vector<std::uint32_t>{kStart + 3});
  EXPECT_EQ(ports.CountReads(kBase), 2u);
  EXPECT_EQ(view.states, std::vector<unsigned>{0});
  EXPECT_EQ(view.pumps, 1);
  EXPECT_EQ(ports.CountReads(0x308), 513u);
  EXPECT_EQ(chart.series[0].size(), 512u);
  EXPECT_EQ(chart.series[1].size(), 512u);
  EXPECT_EQ(view.timerLog, (std::vector<std::string>{"off1", "on1"}));
  // Command, status, status, then the memory: nothing in between.
  EXPECT_EQ(ports.log[0].kind, PortAccess::Out32);
  EXPECT_EQ(ports.log[1].kind, PortAccess::In8);
  EXPECT_EQ(ports.log[2].kind, PortAccess::In8);
  EXPECT_EQ(ports.log[3].port, 0x308);
}

// The two trigger boxes and the code they must add to kStart: 1 (arm) when either is checked, 3
// (run) when neither is.
struct TriggerCase {
  bool poz;
  bool hard;
  std::uint32_t code;
};

class TriggerChoiceTest : public AcquisitionCycleTest,
                          public testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerChoiceTest, ArmsForLevelOrExternalElseRuns) {
  view.poz = GetParam().poz;
  view.hard = GetParam().hard;
  cycle.Timer1Timer();
  EXPECT_EQ(Commands(), std::vector<std::uint32_t>{kStart + GetParam().code});
}

INSTANTIATE_TEST_SUITE_P(Boxes, TriggerChoiceTest,
                         testing::Values(TriggerCase{false, false, 3}, TriggerCase{true, false, 1},
                                         TriggerCase{false, true, 1}, TriggerCase{true, true, 1}));

// The readout scales with LastIndex: 32767 + 2 = 32769 reads give 32768 points.
TEST_F(AcquisitionCycleTest, LongRecordAfterLengthChange) {
  state->LastIndex = 32767;
  cycle.Timer1Timer();
  EXPECT_EQ(ports.CountReads(0x308), 32769u);
  EXPECT_EQ(chart.series[0].size(), 32768u);
}

// Each round reads the status twice, once to show it and once to check it, so six scripted values
// make three rounds. The last round shows 2 and still ends the wait, because its second read gives
// 0.
TEST_F(AcquisitionCycleTest, WaitsShowingStateUntilZero) {
  ports.scripted[kBase] = {0x91, 0x91, 0x92, 0x92, 0x92, 0x90};
  cycle.Timer1Timer();
  // Rounds: show 1 / check 1, show 2 / check 2, show 2 / check 0.
  EXPECT_EQ(view.states, (std::vector<unsigned>{1, 2, 2}));
  EXPECT_EQ(view.pumps, 3);
  EXPECT_EQ(ports.CountReads(kBase), 6u);
  EXPECT_EQ(chart.series[0].size(), 512u);
}

TEST_F(AcquisitionCycleTest, LengthChangeDuringWaitSetsThisCyclesLength) {
  ports.scripted[kBase] = {0x91, 0x91, 0x91, 0x90};
  // This runs after the start command has gone out, yet the readout follows the new value: 1023 +
  // 2 = 1025 reads.
  view.pumpRounds = {[&] { state->LastIndex = 1023; }};
  cycle.Timer1Timer();
  EXPECT_EQ(ports.CountReads(0x308), 1025u);
  EXPECT_EQ(chart.series[0].size(), 1024u);
}

TEST_F(AcquisitionCycleTest, EditDuringWaitGoesWithNextCommand) {
  ports.scripted[kBase] = {0x91, 0x91, 0x91, 0x90};
  // Bit 0x400 is clear in kStart, so setting it equals the addition in the check below. The second
  // cycle finds the script used up and gets the idle fallback, so it ends in its first round.
  view.pumpRounds = {[&] { state->konfig |= 0x400; }};
  cycle.Timer1Timer();
  cycle.Timer1Timer();
  EXPECT_EQ(Commands(), (std::vector<std::uint32_t>{kStart + 3, kStart + 0x400 + 3}));
}

// The record keeps the settings the card was started with, not controls moved during the wait
// (only the length read, which the readout follows).
TEST_F(AcquisitionCycleTest, TheRecordKeepsTheSettingsItWasTakenWith) {
  EXPECT_FALSE(state->record);
  // 1 kHz, 512 after the trigger, level trigger on channel 2, falling, level 100, range on.
  state->konfig = card::StartKonfig(100, 7, 1) | card::kLevelTrigger | card::kTriggerFromChannel2 |
                  card::kLevelEdge;
  const std::uint32_t taken = state->konfig;
  ports.scripted[kBase] = {0x91, 0x91, 0x91, 0x90};
  view.pumpRounds = {[&] {
    // Moves the level from 100 to 30 and the rate code from 7 to 0 in mid-wait; neither may show
    // up in the record.
    state->konfig = card::WithRateCode(card::WithTriggerLevel(state->konfig, 30), 0);
    state->LastIndex = 1023;
  }};
  const auto before = std::chrono::system_clock::now();
  cycle.Timer1Timer();
  ASSERT_TRUE(state->record);
  const acquisition::RecordSettings& r = *state->record;
  EXPECT_EQ(r.konfig, taken);
  EXPECT_EQ(r.sampleRateHz, 1e3);
  EXPECT_EQ(r.rateText, "1kHz");
  // This is the LastIndex set during the wait, plus one, while the 512 below comes from length
  // code 1 in the command word.
  EXPECT_EQ(r.samples, 1024u);
  EXPECT_EQ(r.postTriggerSamples, 512u);
  EXPECT_EQ(r.trigger, acquisition::TriggerSource::Level);
  EXPECT_EQ(r.levelChannel, 2);
  EXPECT_TRUE(r.levelFalling);
  EXPECT_EQ(r.triggerLevel, 100);
  // One step of the level is 16 sample codes, so level 100 lies at 1600 - 2047 = -447.
  EXPECT_EQ(r.triggerLevelCounts, 100 * 16 - 2047);
  EXPECT_TRUE(r.inputRange);
  EXPECT_GE(r.capturedAt, before);
  EXPECT_LE(r.capturedAt, std::chrono::system_clock::now());
  EXPECT_EQ(view.records, 1);
}

TEST_F(AcquisitionCycleTest, AStoppedCycleTakesNoRecord) {
  ports.fallback[kBase] = 0x91;  // never done
  view.pumpRounds = {[&] { cycle.Stop(); }};
  cycle.Timer1Timer();
  EXPECT_FALSE(state->record);
  EXPECT_EQ(view.records, 0);
}

// The two empty entries put Stop in the third round. The status never goes idle, so a cycle that
// missed the Stop would loop for good and hang the test.
TEST_F(AcquisitionCycleTest, StopDuringWaitEndsTheCycle) {
  ports.fallback[kBase] = 0x91;  // never done
  view.pumpRounds = {nullptr, nullptr, [&] { cycle.Stop(); }};
  cycle.Timer1Timer();
  EXPECT_EQ(view.pumps, 3);
  EXPECT_EQ(Commands(), (std::vector<std::uint32_t>{kStart + 3, kStart}));
  EXPECT_EQ(ports.CountReads(0x308), 0u);
  EXPECT_TRUE(chart.series[0].empty());
  EXPECT_FALSE(view.on[TimerId::Timer1]);
  EXPECT_TRUE(view.on[TimerId::Timer2]);
}

// Only the first two status reads are scripted as busy; later ones get the idle fallback, so both
// cycles finish. The outer tick has switched Timer1 off, and Start inside the callback turns it on
// again.
TEST_F(AcquisitionCycleTest, NestedCycleRunsToItsEndInsideTheWait) {
  ports.scripted[kBase] = {0x91, 0x91};  // the outer cycle's first round: busy
  view.pumpRounds = {[&] {
    cycle.Start();
    cycle.Timer1Timer();  // Timer1's tick inside the wait; the card is then done at once
  }};
  cycle.Timer1Timer();
  EXPECT_EQ(Commands(), (std::vector<std::uint32_t>{kStart + 3, kStart + 3}));
  EXPECT_EQ(ports.CountReads(0x308), 2 * 513u);  // both cycles read their record
  EXPECT_TRUE(view.on[TimerId::Timer1]);
}

// The nested cycle's own pump is round 1, so Stop runs with both cycles on the stack. As the
// status stays busy, the test returns only if that one Stop ends both waits.
TEST_F(AcquisitionCycleTest, StopInsideNestedCycleEndsBoth) {
  ports.fallback[kBase] = 0x91;
  view.pumpRounds = {[&] {
                       cycle.Start();
                       cycle.Timer1Timer();
                     },
                     [&] { cycle.Stop(); }};
  cycle.Timer1Timer();
  EXPECT_EQ(ports.CountReads(0x308), 0u);
  EXPECT_FALSE(view.on[TimerId::Timer1]);
}

// Unlike Stop, Abandon sends no closing word, so the start command stays the only write.
TEST_F(AcquisitionCycleTest, AbandonEndsTheWaitWithoutWriting) {
  ports.fallback[kBase] = 0x91;
  view.pumpRounds = {[&] { cycle.Abandon(); }};
  cycle.Timer1Timer();
  EXPECT_EQ(Commands(), std::vector<std::uint32_t>{kStart + 3});
  EXPECT_EQ(ports.CountReads(0x308), 0u);
  EXPECT_FALSE(view.on[TimerId::Timer1]);
}

// The cycle's first port access throws. The error must reach the caller, and Timer1 must stay off
// so that no further tick runs into it again.
TEST_F(AcquisitionCycleTest, RefusedPortsEndTheCycleWithTimer1Off) {
  cycle.Start();
  ports.onAccess = [] { throw errors::RuntimeError(errors::kPrivilegedInstruction); };
  EXPECT_THROW(cycle.Timer1Timer(), errors::RuntimeError);
  EXPECT_FALSE(view.on[TimerId::Timer1]);
}

// The status is read 16 bits wide, but the upper bits are dropped: 0xFF93 shows as 3.
TEST(MonitorTest, StatusWordBitsToLabel4) {
  RecordingPorts ports;
  ports.fallback[0x300] = 0xFF93;
  FakeView view;
  acquisition::StatusMonitorTick(ports, 0x300, view);
  EXPECT_EQ(view.states, std::vector<unsigned>{3});
  EXPECT_EQ(ports.log, (std::vector<PortAccess>{{PortAccess::In16, 0x300, 0xFF93}}));
}

// One 32-bit read at base + 0x0C carries both channels, each offset by 2047: 0 gives -2047 and
// 4095 gives 2048.
TEST(MonitorTest, LiveWordDecodedToLabels5And6) {
  RecordingPorts ports;
  ports.fallback[0x30C] = 0x0FFF0000;  // low half 0, high half 4095
  FakeView view;
  acquisition::LiveReadoutTick(ports, 0x300, view);
  EXPECT_EQ(view.live, (std::vector<std::pair<int, int>>{{-2047, 2048}}));
  EXPECT_EQ(ports.log, (std::vector<PortAccess>{{PortAccess::In32, 0x30C, 0x0FFF0000}}));
}

}  // namespace
