/*
 * Chooses what stands behind PortIo: a simulated card when a base address is given, otherwise
 * hardware ports looked up under /sys.
 */
#include "card/chosen_ports.h"

#include "card/hardware/hardware_ports.h"
#include "card/simulated/played_inputs.h"

namespace card {

std::unique_ptr<SimulatedCard> SimulatedCardFor(const Clock& clock, Port base,
                                                std::optional<std::vector<SamplePair>> replay) {
  // Only an absent replay selects this branch; a replay holding no samples still goes to
  // PlayedInputs.
  if (!replay) return std::make_unique<SimulatedCard>(clock, base);
  return std::make_unique<SimulatedCard>(clock, base,
                                         std::make_unique<PlayedInputs>(std::move(*replay)));
}

std::unique_ptr<PortIo> ChosenPorts(const Clock& clock, std::optional<Port> simulatedBase,
                                    std::optional<std::vector<SamplePair>> replay,
                                    std::vector<CardId> cardIds) {
  // Without a simulated base, `replay` is ignored.
  if (simulatedBase) return SimulatedCardFor(clock, *simulatedBase, std::move(replay));
  return std::make_unique<HardwarePorts>("/sys", std::move(cardIds));
}

}  // namespace card
