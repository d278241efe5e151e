// Port access on Linux through the card's PCI I/O BAR.
#pragma once

#include <filesystem>
#include <memory>

#include "card/hardware/raw_port_access.h"
#include "card/ports.h"

namespace card {

// Reaches only ports inside the card's 16-port window that lie in a PCI function's I/O BAR.
// Access to that window comes from the BAR's sysfs resource file (pread/pwrite at the port's
// offset) or, failing that, from ioperm. Every other port is an empty bus: reads give all ones,
// writes go nowhere, so a stale address never reaches the DMA controller, the keyboard or the
// clock. Where the system refuses both routes, the card's ports raise "Privileged instruction".
class HardwarePorts final : public PortIo {
 public:
  enum class Route { EmptyBus, ResourceFile, IoPermission, Refused };

  explicit HardwarePorts(std::filesystem::path sysfsRoot = "/sys",
                         std::unique_ptr<RawPortAccess> raw = MakeX86PortAccess());
  ~HardwarePorts() override;
  HardwarePorts(const HardwarePorts&) = delete;
  HardwarePorts& operator=(const HardwarePorts&) = delete;

  void AttachCard(Port base) override;
  void PortOut32(Port port, std::uint32_t value) override;
  std::uint8_t PortIn8(Port port) override;
  std::uint16_t PortIn16(Port port) override;
  std::uint32_t PortIn32(Port port) override;

  // How the card's ports are reached since AttachCard.
  Route route() const { return route_; }

 private:
  template <typename Value>
  Value Read(Port port);
  bool InCardWindow(Port port) const;
  void CloseResourceFile();

  std::filesystem::path sysfsRoot_;
  std::unique_ptr<RawPortAccess> raw_;
  Route route_ = Route::EmptyBus;
  Port windowStart_ = 0;
  std::uint32_t windowSize_ = 0;
  Port barStart_ = 0;
  int resourceFd_ = -1;
};

}  // namespace card
