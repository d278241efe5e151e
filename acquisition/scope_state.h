// The five values the window's handlers share for the whole run: CardBase, konfig, LastIndex
// (from the card side) and the sample buffers Inp1 and Inp2.
#pragma once

#include "acquisition/sample_buffers.h"
#include "card/card_state.h"

namespace acquisition {

struct ScopeState : card::CardState, SampleBuffers {};

}  // namespace acquisition
