// The window on a simulated card whose clock the test drives, with dialogs that only record.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>

#include "card/simulated/clock.h"
#include "card/simulated/simulated_card.h"
#include "tests/support/fake_finder.h"
#include "tests/support/recording_ports.h"
#include "tests/support/temp_dir.h"
#include "ui/dialogs/operator_dialogs.h"
#include "ui/main_window/tform1.h"
#include "ui_tform1.h"

namespace testing_support {

class RecordingDialogs : public ui::OperatorDialogs {
 public:
  std::vector<std::string> errors;
  int helps = 0;
  void ShowError(const std::string& message) override { errors.push_back(message); }
  std::vector<std::string> informations;
  void ShowInformation(const std::string& text) override { informations.push_back(text); }
  void ShowHelp() override { ++helps; }
  QString pictureName;  // what the operator would choose; empty: cancelled
  QString pictureFilter = "Obraz PNG (*.png)";
  int pictureAsks = 0;
  ui::ChosenFile AskPictureFileName() override {
    ++pictureAsks;
    return {pictureName, pictureFilter};
  }
  ui::ChosenFile recordFile;  // what the operator would choose for "Zapisz rekord jako..."
  ui::ChosenFile AskRecordFileName() override { return recordFile; }
  ui::ChosenFile loggingFile;  // ... and for "Zapisuj kazdy rekord..."
  ui::ChosenFile AskLoggingFileName() override { return loggingFile; }
  QString referenceFile;  // ... and for "Wczytaj z pliku..." in Wzorzec
  QString AskReferenceFileName() override { return referenceFile; }
};

class FormTest : public testing::Test {
 protected:
  using Ui = ::Ui::Tform1;

  // The card's time runs `speedup` times faster than the test's while the ticker runs.
  void RunCardClock(int speedup = 20) {
    ticker_.disconnect();
    QObject::connect(&ticker_, &QTimer::timeout,
                     [this, speedup] { clock.Advance(std::chrono::milliseconds(5 * speedup)); });
    ticker_.start(5);
  }
  void StopCardClock() { ticker_.stop(); }

  // Creates the window (running its start-up) on the recording, simulated card.
  ui::Tform1& Open(std::optional<std::string> barContent = "$0300\r\n") {
    finder = std::make_unique<FakeFinder>(dir, std::move(barContent));
    locator = std::make_unique<card::FinderLocator>(ports, *finder, dir / "bar.txt");
    form = std::make_unique<ui::Tform1>(ports, *locator, dialogs);
    return *form;
  }
  Ui& ui() { return form->controls(); }

  // Runs an action from the event loop: inside a cycle's wait, this is the only way in.
  static void Soon(int ms, std::function<void()> action) {
    QTimer::singleShot(ms, std::move(action));
  }

  std::size_t MemoryReads() const { return ports.CountReads(0x308); }
  std::vector<std::uint32_t> Commands() const { return ports.WrittenValues(); }

  TempDir dir;
  card::ManualClock clock;
  card::SimulatedCard card{clock};
  RecordingPorts ports{card};
  RecordingDialogs dialogs;
  std::unique_ptr<FakeFinder> finder;
  std::unique_ptr<card::FinderLocator> locator;
  std::unique_ptr<ui::Tform1> form;

 private:
  QTimer ticker_;
};

}  // namespace testing_support
