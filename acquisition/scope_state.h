// The five values the window's handlers share for the whole run: CardBase, konfig, LastIndex
// (from the card side) and the sample buffers Inp1 and Inp2.
#pragma once

#include <optional>

#include "acquisition/record_settings.h"
#include "acquisition/sample_buffers.h"
#include "card/card_state.h"

namespace acquisition {

struct ScopeState : card::CardState, SampleBuffers {
  // How the record in the buffers was taken; empty until the loop has read one.
  std::optional<RecordSettings> record;
};

}  // namespace acquisition
