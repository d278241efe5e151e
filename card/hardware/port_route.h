// The ways the program reaches a card's ports on Linux, and the choice between them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "card/hardware/pci_sysfs.h"
#include "card/hardware/raw_port_access.h"
#include "card/ports.h"

namespace card {

// One open way to the ports of a window that starts at the card's base. Offsets count from
// that base; an access is 1, 2 or 4 bytes that lie wholly inside the window.
class PortRoute {
 public:
  virtual ~PortRoute() = default;
  // Each returns 0 or a Linux error number.
  virtual int In(Port offset, unsigned width, std::uint32_t& value) = 0;
  virtual int Out32(Port offset, std::uint32_t value) = 0;
  // words.size() 32-bit reads of one port; one call where the route offers it.
  virtual int In32Repeated(Port offset, std::span<std::uint32_t> words) {
    for (std::uint32_t& word : words) {
      if (const int error = In(offset, 4, word)) return error;
    }
    return 0;
  }
};

enum class RouteKind { EmptyBus, DriverNode, ResourceFile, IoPermission, Refused };

struct OpenedRoute {
  RouteKind kind = RouteKind::Refused;
  std::unique_ptr<PortRoute> route;  // set for ResourceFile and IoPermission
};

enum class RouteUse { ReadWrite, ReadOnly };

// The card driver's node for a function bound to it (the name of its class device under the
// function's folder, in `devRoot`); empty when there is none.
std::filesystem::path DriverNode(const PciFunction& function, const std::filesystem::path& devRoot);

enum class IoPermission { Allowed, NotTaken };

// Opens the window of `count` ports at `base` inside the location's BAR, in this order: the
// card driver's node (when the driver is bound and the window starts at the BAR), the BAR's
// sysfs resource file, ioperm (unless NotTaken); Refused when the system allows none.
OpenedRoute OpenRoute(const BarLocation& location, Port base, Port count, RouteUse use,
                      RawPortAccess& raw, const std::filesystem::path& devRoot = "/dev",
                      IoPermission ioPermission = IoPermission::Allowed);

}  // namespace card
