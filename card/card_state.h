// The card-side values the window's handlers share for the whole run.
#pragma once

#include <cstdint>

#include "card/ports.h"

namespace card {

struct CardState {
  Port CardBase = 0;            // set once by the start-up
  std::uint32_t konfig = 0;     // the control word, without a command code
  std::uint16_t LastIndex = 0;  // index of the last sample read, plotted and saved
};

}  // namespace card
