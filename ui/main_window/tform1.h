// form1: the operator's window with every control, the chart, the three timers and the handlers.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "acquisition/acquisition_cycle.h"
#include "acquisition/acquisition_view.h"
#include "acquisition/scope_state.h"
#include "card/ports.h"
#include "card/startup.h"
#include "formats/record_data.h"
#include "measurements/units.h"
#include "ui/dialogs/operator_dialogs.h"
#include "ui/main_window/button_keys.h"
#include "ui/main_window/scroll_bar_keys.h"
#include "ui/main_window/switch_timer.h"

namespace Ui {
class Tform1;
}
class QCheckBox;
class QLabel;

namespace ui {

class ChartTools;

class Tform1 : public QWidget, private acquisition::AcquisitionView {
  Q_OBJECT

 public:
  static constexpr int kTimer1Ms = 500;
  static constexpr int kTimer2Ms = 400;
  static constexpr int kTimer3Ms = 300;

  // Loads the layout (Timer2 runs from here on), wires every event, then runs FormCreate before
  // the window is first shown. The window keeps references to ports, locator and dialogs.
  Tform1(card::PortIo& ports, card::CardLocator& locator, OperatorDialogs& dialogs);
  ~Tform1() override;

  Ui::Tform1& controls() { return *ui_; }
  acquisition::ScopeState& state() { return state_; }
  SwitchTimer& Timer1() { return timer1_; }
  SwitchTimer& Timer2() { return timer2_; }
  SwitchTimer& Timer3() { return timer3_; }
  // The tool set behind the chart's menu: its views, the record logging, the calibration and
  // the menu itself.
  ChartTools& Tools() const { return *tools_; }
  // A record file is played through the simulated card: the rate control starts at the file's
  // rate when the card has it; when it has not, a box says so and the measurements take the
  // file's rate. A file that gives its values in volts is shown in its units.
  void PlayingFile(double sampleRateHz, const formats::ChannelUnits& units);

  // The handlers, named after their control and event.
  void FormCreate();
  void zakresClick();
  void CheckBox2Click();
  void hardClick();
  void zbhardClick();
  void pozClick();
  void zbpozClick();
  void kan_bClick();
  void x100Click();
  void CheckBox1Click();
  void dlugChange();
  void czestChange();
  void ScrollBar1Change();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void Button10Click();
  void Button11Click();
  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // AcquisitionView
  bool LevelTriggerChecked() const override;
  bool ExternalTriggerChecked() const override;
  void ShowState(unsigned stateBits) override;
  void ShowLive(std::int32_t channel1, std::int32_t channel2) override;
  void SwitchOn(acquisition::TimerId timer) override;
  void SwitchOff(acquisition::TimerId timer) override;
  void PumpMessages() override;
  void RecordTaken() override;

  SwitchTimer& TimerOf(acquisition::TimerId timer);
  void ToggleBit(QCheckBox* box, std::uint32_t bit);
  void ShowKonfig();
  void WireEvents();
  // Runs a handler; a failure shows the error box and goes no further.
  void Guarded(const std::function<void()>& handler);
  // Runs a timer's handler; a failure switches that timer off before the box shows.
  void GuardedTick(SwitchTimer& timer, const std::function<void()>& handler);

  std::unique_ptr<Ui::Tform1> ui_;
  card::PortIo& ports_;
  card::CardLocator& locator_;
  OperatorDialogs& dialogs_;
  acquisition::ScopeState state_;
  SwitchTimer timer1_{this, kTimer1Ms};
  SwitchTimer timer2_{this, kTimer2Ms};
  SwitchTimer timer3_{this, kTimer3Ms};
  std::unique_ptr<acquisition::AcquisitionCycle> cycle_;
  ScrollBarKeys scrollBarKeys_;
  ButtonKeys buttonKeys_;
  ChartTools* tools_;
};

// Sets a label's text and fits the label to it.
void SetCaption(QLabel* label, const QString& text);

}  // namespace ui
