// The ways the program reaches a card's ports on Linux, and the choice between them.
#pragma once

#include <cstdint>
#include <memory>

#include "card/hardware/pci_sysfs.h"
#include "card/hardware/raw_port_access.h"
#include "card/ports.h"

namespace card {

// One open way to the ports of a window that starts at the card's base. Offsets count from
// that base; an access is 1, 2 or 4 bytes that lie wholly inside the window.
class PortRoute {
 public:
  virtual ~PortRoute() = default;
  // Returns 0 or a Linux error number.
  virtual int In(Port offset, unsigned width, std::uint32_t& value) = 0;
  virtual int Out32(Port offset, std::uint32_t value) = 0;
};

enum class RouteKind { EmptyBus, ResourceFile, IoPermission, Refused };

struct OpenedRoute {
  RouteKind kind = RouteKind::Refused;
  std::unique_ptr<PortRoute> route;  // set for ResourceFile and IoPermission
};

enum class RouteUse { ReadWrite, ReadOnly };

// Opens the window of `count` ports at `base` inside `bar`: the BAR's sysfs resource file when
// it opens, else ioperm; Refused when the system allows neither.
OpenedRoute OpenRoute(const IoBar& bar, Port base, Port count, RouteUse use, RawPortAccess& raw);

}  // namespace card
