// The program's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "card/ports.h"

namespace app {

struct Options {
  bool help = false;
  std::optional<card::Port> simulatedBase;  // --simulate[=BASE]: the simulated card
};

struct ParsedOptions {
  std::optional<Options> options;  // nothing when the command line is wrong
  std::string error;
};

// Accepts --simulate, --simulate=BASE (BASE as in bar.txt: 768, $300, 0x300) and --help.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

extern const char kUsage[];

}  // namespace app
