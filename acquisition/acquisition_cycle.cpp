/*
 * Runs the window's acquisition loop: a timer tick starts the card, polls its state bits while
 * pumping window messages, then reads, describes and plots the record and switches the same timer
 * back on. Since messages are handled inside the wait, Stop or Abandon can run while a tick is
 * still on the stack, and they reach it through a shared counter.
 */
#include "acquisition/acquisition_cycle.h"

#include "acquisition/readout.h"
#include "card/control_word.h"

namespace acquisition {

AcquisitionCycle::AcquisitionCycle(ScopeState& state, card::PortIo& ports, SampleChart& chart,
                                   AcquisitionView& view)
    : state_(state), ports_(ports), chart_(chart), view_(view) {}

void AcquisitionCycle::Start() {
  view_.SwitchOn(TimerId::Timer1);
  view_.SwitchOff(TimerId::Timer2);
  view_.SwitchOff(TimerId::Timer3);
}

void AcquisitionCycle::Stop() {
  // Counted before the command goes out, so a waiting cycle ends even if the ports throw here.
  ++endings_;
  view_.SwitchOff(TimerId::Timer1);
  card::IssueCommand(ports_, state_.CardBase, state_.konfig, card::CmdResetConfig);
  view_.SwitchOn(TimerId::Timer2);
}

void AcquisitionCycle::Abandon() {
  ++endings_;
}

void AcquisitionCycle::Timer1Timer() {
  // Off for the whole cycle, so that messages pumped during the wait don't start a second cycle
  // inside this one.
  view_.SwitchOff(TimerId::Timer1);
  // A count, unlike a flag, needs no clearing: Stop followed by Start within one pump still ends
  // this wait.
  const std::uint64_t endings = endings_;
  const bool armed = view_.LevelTriggerChecked() || view_.ExternalTriggerChecked();
  const std::uint32_t started = state_.konfig;  // the record is taken with this word
  card::IssueCommand(ports_, state_.CardBase, started,
                     armed ? card::CmdStartArm : card::CmdStartRun);
  if (!WaitForCard(endings)) return;
  // LastIndex as it stands after the wait: a length change made during it counts.
  ReadSampleMemory(ports_, state_.CardBase, state_, state_.LastIndex);
  state_.record = RecordSettingsOf(started, state_.LastIndex, std::chrono::system_clock::now());
  PlotSamples(chart_, state_, state_.LastIndex);
  view_.RecordTaken();
  view_.SwitchOn(TimerId::Timer1);
}

bool AcquisitionCycle::WaitForCard(std::uint64_t endings) {
  const card::Port status = card::PortAt(state_.CardBase, card::kControlOffset);
  pacer_.Begin();
  for (;;) {
    view_.ShowState(ports_.PortIn8(status) & card::kStateMask);
    view_.PumpMessages();
    // Tested before the status is read again, so a 0 that follows Stop's reset is not taken for a
    // finished record.
    if (endings_ != endings) return false;
    if ((ports_.PortIn8(status) & card::kStateMask) == 0) return true;
    pacer_.BetweenRounds();
  }
}

void StatusMonitorTick(card::PortIo& ports, card::Port cardBase, AcquisitionView& view) {
  view.ShowState(ports.PortIn16(card::PortAt(cardBase, card::kControlOffset)) & card::kStateMask);
}

void LiveReadoutTick(card::PortIo& ports, card::Port cardBase, AcquisitionView& view) {
  const card::SamplePair live =
      card::DecodeSampleWord(ports.PortIn32(card::PortAt(cardBase, card::kLiveOffset)));
  view.ShowLive(live.channel1, live.channel2);
}

}  // namespace acquisition
