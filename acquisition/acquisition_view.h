// What the acquisition code needs from the window: two check boxes, three labels, the timers
// and the message pump.
#pragma once

#include <cstdint>

namespace acquisition {

enum class TimerId { Timer1, Timer2, Timer3 };

class AcquisitionView {
 public:
  virtual ~AcquisitionView() = default;

  virtual bool LevelTriggerChecked() const = 0;                             // `poz`
  virtual bool ExternalTriggerChecked() const = 0;                          // `hard`
  virtual void ShowState(unsigned stateBits) = 0;                           // Label4, "0".."3"
  virtual void ShowLive(std::int32_t channel1, std::int32_t channel2) = 0;  // Label5, Label6

  // Switching on a timer that is off starts a full interval; one already on is left as it is.
  virtual void SwitchOn(TimerId timer) = 0;
  virtual void SwitchOff(TimerId timer) = 0;

  // Handles every pending window message (clicks, scroll bars, other timers), then returns.
  virtual void PumpMessages() = 0;

  // A new record is in the buffers and on the chart, its settings in the state.
  virtual void RecordTaken() {}
};

}  // namespace acquisition
