// The PCI functions and their I/O BARs as Linux lists them under <root>/bus/pci/devices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "card/ports.h"

namespace card {

struct IoBar {
  int index = 0;                       // BAR number 0..5
  Port start = 0;                      // first port
  std::uint32_t size = 0;              // number of ports
  std::filesystem::path resourceFile;  // <function>/resource<index>

  bool Contains(Port port) const {
    return port >= start && static_cast<std::uint32_t>(port - start) < size;
  }
};

struct PciFunction {
  std::string address;        // "0000:03:00.0"
  std::filesystem::path dir;  // its folder under <root>/bus/pci/devices
  std::uint16_t vendor = 0;
  std::uint16_t device = 0;
  std::uint32_t classCode = 0;  // base class, subclass, programming interface: 0x020000
  std::string driver;           // the kernel driver bound to it; empty when none
  std::vector<IoBar> ioBars;
};

// The functions in order of their PCI address. A function whose vendor or device cannot be read
// is left out; unreadable or odd resource lines give no BAR, an unreadable class reads as 0.
std::vector<PciFunction> ListPciFunctions(const std::filesystem::path& sysfsRoot);

// The I/O BAR that holds the port, if any function's does.
struct BarLocation {
  PciFunction function;
  IoBar bar;
};
std::optional<BarLocation> FindIoBar(const std::filesystem::path& sysfsRoot, Port port);

}  // namespace card
