// The ports a program drives: the simulated card (playing a saved record at its inputs when
// one is given) or the hardware's. One choice for the window, the capture tool and the card
// model of the QEMU tests.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "card/hardware/card_ids.h"
#include "card/ports.h"
#include "card/simulated/clock.h"
#include "card/simulated/simulated_card.h"

namespace card {

// The simulated card at `base`, with `replay`'s samples at its inputs when given (from the
// first at every START), else its own signals.
std::unique_ptr<SimulatedCard> SimulatedCardFor(const Clock& clock, Port base,
                                                std::optional<std::vector<SamplePair>> replay);

// With `simulatedBase`, that card; otherwise the hardware's ports, the card found in /sys by
// `cardIds`.
std::unique_ptr<PortIo> ChosenPorts(const Clock& clock, std::optional<Port> simulatedBase,
                                    std::optional<std::vector<SamplePair>> replay,
                                    std::vector<CardId> cardIds);

}  // namespace card
