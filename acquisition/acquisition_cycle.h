// The running mode: start the card, wait for its record, read it, draw it, again 500 ms later.
#pragma once

#include <cstdint>

#include "acquisition/acquisition_view.h"
#include "acquisition/sample_chart.h"
#include "acquisition/scope_state.h"
#include "acquisition/wait_pacer.h"
#include "card/ports.h"

namespace acquisition {

class AcquisitionCycle {
 public:
  AcquisitionCycle(ScopeState& state, card::PortIo& ports, SampleChart& chart,
                   AcquisitionView& view);

  // "START": Timer1 on, Timer2 off, Timer3 off.
  void Start();
  // "STOP": ends any cycle waiting for the card, Timer1 off, reset-and-configure, Timer2 on.
  void Stop();
  // One cycle (Timer1's tick): Timer1 off; start the card armed (level or external trigger
  // chosen) or running; wait, pumping messages, until the state bits read 0; read and plot
  // LastIndex + 1 samples; Timer1 on. A cycle whose wait is ended by Stop or Abandon reads
  // nothing and leaves Timer1 off. Throws what the ports throw, leaving Timer1 off.
  void Timer1Timer();
  // Ends every wait without sending anything; for closing the window.
  void Abandon();

 private:
  // True once the card reports its record; false when the wait was ended.
  bool WaitForCard(std::uint64_t endings);

  ScopeState& state_;
  card::PortIo& ports_;
  SampleChart& chart_;
  AcquisitionView& view_;
  WaitPacer pacer_;
  std::uint64_t endings_ = 0;  // counts Stop and Abandon; a wait ends when it changes
};

// The status monitor (Timer2's tick): the state bits of the 16-bit status word to Label4.
void StatusMonitorTick(card::PortIo& ports, card::Port cardBase, AcquisitionView& view);
// The live readout (Timer3's tick): the live port, decoded, to Label5 and Label6.
void LiveReadoutTick(card::PortIo& ports, card::Port cardBase, AcquisitionView& view);

}  // namespace acquisition
