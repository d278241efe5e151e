#include "card/startup.h"

#include <cstdio>

#include "card/bar_file.h"
#include "card/control_word.h"
#include "card/integer_text.h"

namespace card {

std::string FoundCaption(Port cardBase) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cardBase));
  return std::string("  Karta zainstalowana pod adresem  -  $") + hex;
}

void RunStartup(CardState& state, PortIo& ports, FinderLauncher& finder,
                const std::filesystem::path& barFile, StartPositions positions,
                const std::function<void(const std::string&)>& setCaption) {
  finder.RunFinder();

  const std::int32_t address = StrToInt(ReadFirstLine(barFile));
  state.CardBase = static_cast<Port>(address & 0xFFFF);
  ports.AttachCard(state.CardBase);

  const std::uint8_t status = ports.PortIn8(PortAt(state.CardBase, kControlOffset));
  setCaption((status >> 4) == kCardIdentity ? FoundCaption(state.CardBase) : kNotFoundCaption);

  state.LastIndex = 511;
  state.konfig = StartKonfig(positions.scrollBar1, positions.czest, positions.dlug);
  IssueCommand(ports, state.CardBase, state.konfig, CmdResetConfig);
}

}  // namespace card
