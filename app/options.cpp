#include "app/options.h"

#include "card/integer_text.h"
#include "card/simulated/simulated_card.h"

namespace app {

const char kUsage[] =
    "Usage: oscyloskop [--simulate[=BASE]]\n"
    "\n"
    "The operator program of the two-channel oscilloscope card. It starts the card finder\n"
    "kartolok, reads the card's base address from bar.txt in the current directory and drives\n"
    "the card through its I/O ports.\n"
    "\n"
    "  --simulate[=BASE]  use the simulated card instead of the hardware, answering at BASE\n"
    "                     (default $0300; written as 768, $300 or 0x300)\n"
    "  --help             show this text\n";

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (const std::string& argument : arguments) {
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--simulate") {
      options.simulatedBase = card::SimulatedCard::kDefaultBase;
    } else if (argument.rfind("--simulate=", 0) == 0) {
      const std::string text = argument.substr(11);
      const auto base = card::ParsePortAddress(text);
      if (!base) return {std::nullopt, "not a port address for --simulate: '" + text + "'"};
      options.simulatedBase = *base;
    } else {
      return {std::nullopt, "unknown option: '" + argument + "'"};
    }
  }
  return {options, ""};
}

}  // namespace app
