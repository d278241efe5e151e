/*
 * Connects the operator's controls with the configuration word, the card and the acquisition
 * cycle. A check box or scroll bar rewrites its part of state_.konfig and shows the word; the
 * command buttons send that word to the card. The cycle reaches back into the window through the
 * AcquisitionView overrides, which switch timers, show values and let events through. The control
 * and timer handlers wired here run inside Guarded or GuardedTick, so a failure ends in an error
 * box and not in Qt's event loop.
 */
#include "ui/main_window/tform1.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include "acquisition/readout.h"
#include "card/control_word.h"
#include "card/startup.h"
#include "errors/runtime_error.h"
#include "formats/record_file.h"
#include "results/results_file.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/main_window/caption_fit.h"
#include "ui/main_window/chart_tools.h"
#include "ui/main_window/window_look.h"
#include "ui/measurements/measurements_presenter.h"
#include "ui_tform1.h"

namespace ui {

using acquisition::TimerId;

void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

// The order of the steps matters: setupUi creates the controls that the later lines look up, the
// cycle and the tools need the chart, and WireEvents connects the chart to tools_.
Tform1::Tform1(card::PortIo& ports, card::CardLocator& locator, OperatorDialogs& dialogs)
    : ui_(std::make_unique<Ui::Tform1>()), ports_(ports), locator_(locator), dialogs_(dialogs) {
  ApplyWindowLook(*this);
  ui_->setupUi(this);
  timer2_.SwitchOn();  // runs from the moment the layout is loaded
  setFixedSize(size());
  for (QScrollBar* bar : {ui_->czest, ui_->dlug, ui_->ScrollBar1}) scrollBarKeys_.Attach(bar);
  for (QPushButton* button : findChildren<QPushButton*>()) buttonKeys_.Attach(button);
  FitControlsToCaptions(*this);
  // AcquisitionView is a private base, so the conversion has to happen here, inside the class;
  // make_unique could not do it from *this.
  acquisition::AcquisitionView& view = *this;
  cycle_ = std::make_unique<acquisition::AcquisitionCycle>(state_, ports_, *ui_->Chart1, view);
  // Gives ChartTools the window's own way of running a handler, with the same error box on
  // failure.
  const Guard guard = [this](const std::function<void()>& handler) { Guarded(handler); };
  tools_ = new ChartTools(*this, state_, *ui_->Chart1, dialogs_, guard);
  WireEvents();
  // Guarded, so a failed startup shows its message and still leaves a constructed window with its
  // controls wired.
  Guarded([this] { FormCreate(); });
}

// Defined here because destroying ui_ needs the complete Ui::Tform1, which the header only
// declares.
Tform1::~Tform1() = default;

// Check boxes are wired by clicked, which setChecked() from code does not emit. Scroll bars are
// wired by valueChanged, which setValue() does emit, so PlayingFile can move the rate control and
// have czestChange follow.
void Tform1::WireEvents() {
  const auto onClick = [this](QCheckBox* box, void (Tform1::*handler)()) {
    // The outer lambda copies handler, since the parameter is gone by the time the signal fires;
    // the inner one may capture by reference because Guarded calls it before returning.
    connect(box, &QCheckBox::clicked, this,
            [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  onClick(ui_->zakres, &Tform1::zakresClick);
  onClick(ui_->CheckBox2, &Tform1::CheckBox2Click);
  onClick(ui_->hard, &Tform1::hardClick);
  onClick(ui_->zbhard, &Tform1::zbhardClick);
  onClick(ui_->poz, &Tform1::pozClick);
  onClick(ui_->zbpoz, &Tform1::zbpozClick);
  onClick(ui_->kan_b, &Tform1::kan_bClick);
  onClick(ui_->x100, &Tform1::x100Click);
  onClick(ui_->CheckBox1, &Tform1::CheckBox1Click);

  const auto onChange = [this](QScrollBar* bar, void (Tform1::*handler)()) {
    connect(bar, &QScrollBar::valueChanged, this,
            [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  onChange(ui_->dlug, &Tform1::dlugChange);
  onChange(ui_->czest, &Tform1::czestChange);
  onChange(ui_->ScrollBar1, &Tform1::ScrollBar1Change);

  const auto onButton = [this](QPushButton* button, void (Tform1::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  onButton(ui_->Button1, &Tform1::Button1Click);
  onButton(ui_->Button2, &Tform1::Button2Click);
  onButton(ui_->Button3, &Tform1::Button3Click);
  onButton(ui_->Button4, &Tform1::Button4Click);
  onButton(ui_->Button5, &Tform1::Button5Click);
  onButton(ui_->Button6, &Tform1::Button6Click);
  onButton(ui_->Button7, &Tform1::Button7Click);
  onButton(ui_->Button8, &Tform1::Button8Click);
  onButton(ui_->Button9, &Tform1::Button9Click);
  onButton(ui_->Button10, &Tform1::Button10Click);
  onButton(ui_->Button11, &Tform1::Button11Click);

  connect(ui_->Chart1, &ScopeChart::PictureMenuRequested, tools_, &ChartTools::ShowMenu);

  connect(&timer1_, &QTimer::timeout, this,
          [this] { GuardedTick(timer1_, [this] { Timer1Timer(); }); });
  connect(&timer2_, &QTimer::timeout, this,
          [this] { GuardedTick(timer2_, [this] { Timer2Timer(); }); });
  connect(&timer3_, &QTimer::timeout, this,
          [this] { GuardedTick(timer3_, [this] { Timer3Timer(); }); });
}

void Tform1::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    dialogs_.ShowError(error.what());
  }
}

void Tform1::GuardedTick(SwitchTimer& timer, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    // The timer stops before the box opens: if it kept ticking while the operator reads the
    // message, the same failure could open box after box. It stays off until something switches it
    // on again.
    timer.SwitchOff();
    dialogs_.ShowError(error.what());
  }
}

// Startup takes the controls' present positions in the order trigger level, rate, length. It sets
// the window title through the callback, which decodes the caption in the system's 8-bit encoding.
void Tform1::FormCreate() {
  card::RunStartup(
      state_, ports_, locator_, {ui_->ScrollBar1->value(), ui_->czest->value(), ui_->dlug->value()},
      [this](const std::string& caption) { setWindowTitle(QString::fromLocal8Bit(caption)); });
}

void Tform1::ShowKonfig() {
  SetCaption(ui_->Label1, QString::fromStdString(card::KonfigText(state_.konfig)));
}

// Passes on the box's checked state and does not flip the bit, so calling it twice gives the same
// word. Only the word in memory and its label change here; the card is not written.
void Tform1::ToggleBit(QCheckBox* box, std::uint32_t bit) {
  state_.konfig = card::WithBit(state_.konfig, static_cast<card::KonfigBit>(bit), box->isChecked());
  ShowKonfig();
}

void Tform1::zakresClick() {
  ToggleBit(ui_->zakres, card::kInputRange);
}
void Tform1::CheckBox2Click() {
  ToggleBit(ui_->CheckBox2, card::kShowTrigger);
}
void Tform1::hardClick() {
  ToggleBit(ui_->hard, card::kExternalTrigger);
}
void Tform1::zbhardClick() {
  ToggleBit(ui_->zbhard, card::kExternalEdge);
}
void Tform1::pozClick() {
  ToggleBit(ui_->poz, card::kLevelTrigger);
}
void Tform1::zbpozClick() {
  ToggleBit(ui_->zbpoz, card::kLevelEdge);
}
void Tform1::kan_bClick() {
  ToggleBit(ui_->kan_b, card::kTriggerFromChannel2);
}
void Tform1::x100Click() {
  ToggleBit(ui_->x100, card::kX100);
}
void Tform1::CheckBox1Click() {
  ToggleBit(ui_->CheckBox1, card::kIoAsOutput);
}

// Keeps three things in step with the length control: the code in konfig, the two labels and
// state_.LastIndex. LastIndex is the last valid index and not a count: at 1023, Button6Click would
// save 1024 samples per channel.
void Tform1::dlugChange() {
  const int position = ui_->dlug->value();
  state_.konfig = card::WithLengthCode(state_.konfig, position);
  ShowKonfig();
  const card::LengthRow& row = card::LengthTable(position);
  state_.LastIndex = row.lastIndex;
  // The length is passed along with the pointer, so the text need not end in a zero byte.
  SetCaption(ui_->Label11, QString::fromLatin1(row.label11.data(), row.label11.size()));
  SetCaption(ui_->Label8, QString::fromLatin1(row.label8.data(), row.label8.size()));
}

void Tform1::czestChange() {
  const int position = ui_->czest->value();
  state_.konfig = card::WithRateCode(state_.konfig, position);
  ShowKonfig();
  const std::string_view rate = card::RateText(position);
  SetCaption(ui_->Label7, QString::fromLatin1(rate.data(), rate.size()));
}

void Tform1::PlayingFile(double sampleRateHz, const formats::ChannelUnits& units) {
  tools_->Calibration().SetPlayedUnits(units);
  if (sampleRateHz <= 0) return;  // the file does not say: played at the control's rate
  // The test is whether a code came back, not its value, so position 0 counts as found.
  if (const auto code = card::RateCodeOfHz(sampleRateHz)) {
    // Moving the control emits valueChanged, and czestChange then updates konfig and the label. If
    // the control already stands there, no signal comes and the word stays as it is.
    ui_->czest->setValue(*code);
    return;
  }
  // The rate control is left alone here, so playing and measuring use different rates, and the
  // message names both.
  tools_->Measurements().SetPlayedRate(sampleRateHz);
  const std::string_view rate = card::RateText(ui_->czest->value());
  dialogs_.ShowInformation("Plik ma czestotliwosc probkowania " +
                           formats::RateTextOf(sampleRateHz) + ", ktorej karta nie ma: gra z " +
                           std::string(rate) + ", a pomiary licza z " +
                           formats::RateTextOf(sampleRateHz) + ".");
}

void Tform1::ScrollBar1Change() {
  state_.konfig = card::WithTriggerLevel(state_.konfig, ui_->ScrollBar1->value());
  ShowKonfig();
}

// The first four buttons differ only in their command. Each sends konfig as it stands at the
// click, so settings changed since the last command go to the card with it.
void Tform1::Button1Click() {
  card::IssueCommand(ports_, state_.CardBase, state_.konfig, card::CmdStartArm);
}
void Tform1::Button2Click() {
  card::IssueCommand(ports_, state_.CardBase, state_.konfig, card::CmdStartRun);
}
void Tform1::Button3Click() {
  card::IssueCommand(ports_, state_.CardBase, state_.konfig, card::CmdGo);
}
void Tform1::Button4Click() {
  card::IssueCommand(ports_, state_.CardBase, state_.konfig, card::CmdResetConfig);
}

void Tform1::Button5Click() {
  acquisition::ShowMemoryPreview(ports_, state_.CardBase, state_, *ui_->Chart1);
}

// Writes samples 0 to LastIndex of both channels. The rate text is read from the control at the
// moment of saving, not from the settings kept with the record.
void Tform1::Button6Click() {
  const std::string_view rate = card::RateText(ui_->czest->value());
  results::SaveResultsFile(ui_->Edit1->text(),
                           {{state_.Inp1.data(), state_.LastIndex + 1u},
                            {state_.Inp2.data(), state_.LastIndex + 1u},
                            rate},
                           QDateTime::currentDateTime(), QLocale::system());
}

void Tform1::Button7Click() {
  cycle_->Start();
}
void Tform1::Button8Click() {
  cycle_->Stop();
}
void Tform1::Button9Click() {
  timer3_.SwitchOn();
}
void Tform1::Button10Click() {
  timer3_.SwitchOff();
}
void Tform1::Button11Click() {
  dialogs_.ShowHelp();
}

void Tform1::Timer1Timer() {
  cycle_->Timer1Timer();
}
void Tform1::Timer2Timer() {
  acquisition::StatusMonitorTick(ports_, state_.CardBase, *this);
}
void Tform1::Timer3Timer() {
  acquisition::LiveReadoutTick(ports_, state_.CardBase, *this);
}

void Tform1::RecordTaken() {
  tools_->RecordTaken();
}

void Tform1::closeEvent(QCloseEvent* event) {
  // Closing ends the program at once, even from inside a cycle waiting for the card; the
  // windows Help opened go with it, so none keeps the program (and the card's ports) alive.
  cycle_->Abandon();
  // With the timers off, no new tick reads the card or opens an error box while the other windows
  // are being closed.
  timer1_.SwitchOff();
  timer2_.SwitchOff();
  timer3_.SwitchOff();
  dialogs_.CloseWindows();
  tools_->Close();
  event->accept();
}

// Answers from the check box itself, not from the konfig bit that pozClick derives from it; the
// external trigger below works the same way.
bool Tform1::LevelTriggerChecked() const {
  return ui_->poz->isChecked();
}
bool Tform1::ExternalTriggerChecked() const {
  return ui_->hard->isChecked();
}

void Tform1::ShowState(unsigned stateBits) {
  SetCaption(ui_->Label4, QString::number(stateBits));
}

void Tform1::ShowLive(std::int32_t channel1, std::int32_t channel2) {
  SetCaption(ui_->Label5, QString::number(channel1));
  SetCaption(ui_->Label6, QString::number(channel2));
}

// Timer3 leaves the switch for the final return, so every path returns a timer. Without a default
// case, the compiler can warn when a new TimerId is not handled.
SwitchTimer& Tform1::TimerOf(TimerId timer) {
  switch (timer) {
    case TimerId::Timer1:
      return timer1_;
    case TimerId::Timer2:
      return timer2_;
    case TimerId::Timer3:
      break;
  }
  return timer3_;
}

void Tform1::SwitchOn(TimerId timer) {
  TimerOf(timer).SwitchOn();
}
void Tform1::SwitchOff(TimerId timer) {
  TimerOf(timer).SwitchOff();
}
// Handles the waiting events, the operator's input included, and returns without waiting for more.
// Button8Click or closeEvent can therefore run inside this call, and the caller may find its cycle
// stopped or abandoned afterwards.
void Tform1::PumpMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace ui
