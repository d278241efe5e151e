// The start-up: find the card, report it, load the first configuration.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "card/card_state.h"
#include "card/finder_launcher.h"
#include "card/ports.h"

namespace card {

inline constexpr char kNotFoundCaption[] = "  Brak karty w systemie";

// "  Karta zainstalowana pod adresem  -  $0300"
std::string FoundCaption(Port cardBase);

// Positions of the scroll bars the start value is built from.
struct StartPositions {
  int scrollBar1 = 127;
  int czest = 7;
  int dlug = 1;
};

// Where the card is: the start-up's first steps.
class CardLocator {
 public:
  virtual ~CardLocator() = default;
  // Returns the card's base, named to the port backend already. Throws RuntimeError.
  virtual Port Locate() = 0;
};

// Runs the finder, reads the first line of barFile into the base and attaches the backend to it.
class FinderLocator final : public CardLocator {
 public:
  FinderLocator(PortIo& ports, FinderLauncher& finder, std::filesystem::path barFile)
      : ports_(ports), finder_(finder), barFile_(std::move(barFile)) {}
  Port Locate() override;

 private:
  PortIo& ports_;
  FinderLauncher& finder_;
  std::filesystem::path barFile_;
};

// A base known beforehand (the simulated card's): attached, with no finder and no bar.txt, so an
// address the operator keeps there for the card stays as it is.
class FixedLocator final : public CardLocator {
 public:
  FixedLocator(PortIo& ports, Port base) : ports_(ports), base_(base) {}
  Port Locate() override {
    ports_.AttachCard(base_);
    return base_;
  }

 private:
  PortIo& ports_;
  Port base_;
};

// A locator run once, ahead of the start-up, whose outcome the start-up then takes: the same
// base or the same error. The hardware path locates the card while the process still has one
// thread, so that the right to raw port I/O can be given up for good before any other exists.
class EarlyLocation final : public CardLocator {
 public:
  explicit EarlyLocation(CardLocator& locator);
  Port Locate() override;
  // The location failed: Locate throws its error.
  bool Failed() const { return error_.has_value(); }

 private:
  Port base_ = 0;
  std::optional<std::string> error_;
};

// Where the card is, found once: the simulated card at its base, else the card finder's bar.txt
// in the current folder and the card's ports opened. Called while the process has one thread,
// before the right to raw port I/O is given up.
EarlyLocation LocateCard(PortIo& ports, std::optional<Port> simulatedBase);

// In order: locate the card (CardBase), test for it and set the caption, set LastIndex to 511,
// build konfig, write it with reset-and-configure. Throws RuntimeError from the step that fails;
// the steps after it do not run, so a failure before the presence test leaves the caption,
// konfig and LastIndex untouched and nothing written.
void RunStartup(CardState& state, PortIo& ports, CardLocator& locator, StartPositions positions,
                const std::function<void(const std::string&)>& setCaption);

}  // namespace card
