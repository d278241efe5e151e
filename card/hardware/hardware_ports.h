// Port access on Linux through the card's PCI I/O BAR.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "card/hardware/card_ids.h"
#include "card/hardware/port_route.h"
#include "card/hardware/raw_port_access.h"
#include "card/ports.h"

namespace card {

// Reaches only the card's 16-port window, and only when it lies in the I/O BAR of a PCI function
// that may be the card (no driver bound but the card's own; one of the configured IDs, when there
// are any). An access belongs to the card only when all of its bytes lie in the window. Access
// to the window comes from the card driver's node, else the BAR's sysfs resource file
// (pread/pwrite at the port's offset), else ioperm (only when card IDs are configured, as
// ioperm alone would reach any function's ports). Every other access is an empty bus: reads
// give all ones, writes go nowhere, so a stale or hand-edited address never reaches another
// device. Where the system refuses every route, the card's ports raise "Privileged instruction".
class HardwarePorts final : public PortIo {
 public:
  using Route = RouteKind;

  explicit HardwarePorts(std::filesystem::path sysfsRoot = "/sys", std::vector<CardId> cardIds = {},
                         std::unique_ptr<RawPortAccess> raw = MakeX86PortAccess(),
                         std::filesystem::path devRoot = "/dev");

  void AttachCard(Port base) override;
  void PortOut32(Port port, std::uint32_t value) override;
  std::uint8_t PortIn8(Port port) override;
  std::uint16_t PortIn16(Port port) override;
  std::uint32_t PortIn32(Port port) override;
  void PortIn32Repeated(Port port, std::span<std::uint32_t> words) override;

  // How the card's ports are reached since AttachCard.
  Route route() const { return kind_; }

 private:
  std::uint32_t Read(Port port, unsigned width);
  // The route for an access whose bytes all lie in the card's window, with its offset from the
  // base; nothing for the empty bus. Throws "Privileged instruction" where the system refused.
  PortRoute* CardRoute(Port port, unsigned width, Port& offset) const;

  std::filesystem::path sysfsRoot_;
  std::vector<CardId> cardIds_;
  std::unique_ptr<RawPortAccess> raw_;
  std::filesystem::path devRoot_;
  Route kind_ = Route::EmptyBus;
  std::unique_ptr<PortRoute> route_;
  Port windowStart_ = 0;
  std::uint32_t windowSize_ = 0;
};

}  // namespace card
