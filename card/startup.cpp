/*
 * Turns a card's base address into program state: a locator yields the base, the status byte read
 * there picks the caption, and the first configuration goes out. EarlyLocation calls its locator
 * once, in the constructor, and keeps just the base or the error text, which is why LocateCard may
 * build its locators as locals. RunStartup gets that outcome through the same Locate call.
 */
#include "card/startup.h"

#include <cstdio>

#include "card/bar_file.h"
#include "card/control_word.h"
#include "card/integer_text.h"
#include "errors/runtime_error.h"

namespace card {

std::string FoundCaption(Port cardBase) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cardBase));
  return std::string("  Karta zainstalowana pod adresem  -  $") + hex;
}

Port FinderLocator::Locate() {
  finder_.RunFinder();
  const std::int32_t address = StrToInt(ReadFirstLine(barFile_));
  // Keeps the low 16 bits: 66304 (0x10300) becomes 0x0300.
  const auto base = static_cast<Port>(address & 0xFFFF);
  ports_.AttachCard(base);
  return base;
}

EarlyLocation::EarlyLocation(CardLocator& locator) {
  try {
    base_ = locator.Locate();
  } catch (const errors::RuntimeError& error) {
    error_ = error.what();
  }
}

Port EarlyLocation::Locate() {
  if (error_) throw errors::RuntimeError(*error_);
  return base_;
}

EarlyLocation LocateCard(PortIo& ports, std::optional<Port> simulatedBase) {
  if (simulatedBase) {
    FixedLocator simulated(ports, *simulatedBase);
    return EarlyLocation(simulated);
  }
  ProcessFinderLauncher finder(FinderProgram(), {});
  FinderLocator located(ports, finder, "bar.txt");
  return EarlyLocation(located);
}

void RunStartup(CardState& state, PortIo& ports, CardLocator& locator, StartPositions positions,
                const std::function<void(const std::string&)>& setCaption) {
  state.CardBase = locator.Locate();

  const std::uint8_t status = ports.PortIn8(PortAt(state.CardBase, kControlOffset));
  // A mismatch changes the caption alone; the configuration below is written either way.
  setCaption((status >> 4) == kCardIdentity ? FoundCaption(state.CardBase) : kNotFoundCaption);

  state.LastIndex = 511;
  state.konfig = StartKonfig(positions.scrollBar1, positions.czest, positions.dlug);
  IssueCommand(ports, state.CardBase, state.konfig, CmdResetConfig);
}

}  // namespace card
