// The start-up: find the card, report it, load the first configuration.
#pragma once

#include <filesystem>
#include <functional>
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

// In order: run the finder, read the first line of barFile into CardBase, test for the card and
// set the caption, set LastIndex to 511, build konfig, write it with reset-and-configure.
// Throws RuntimeError from the step that fails; the steps after it do not run, so a failure
// before the presence test leaves the caption, konfig and LastIndex untouched and nothing written.
void RunStartup(CardState& state, PortIo& ports, FinderLauncher& finder,
                const std::filesystem::path& barFile, StartPositions positions,
                const std::function<void(const std::string&)>& setCaption);

}  // namespace card
