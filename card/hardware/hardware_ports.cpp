/*
 * Confines port access to the window that AttachCard settles, so AttachCard has to run before any
 * access can reach the card. It finds the BAR holding the base, checks the function and opens a
 * route. Later accesses pass through CardRoute, which turns a port into an offset from the base.
 * The window size and the route together give three states: size zero is the empty bus, a size
 * without a route is a refusal, and both together reach the card.
 */
#include "card/hardware/hardware_ports.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "card/hardware/pci_sysfs.h"
#include "errors/runtime_error.h"

namespace card {
namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

[[noreturn]] void ThrowAccessError(int error) {
  // Missing rights give the same error here as a refused route does in CardRoute.
  if (error == EPERM || error == EACCES) throw errors::RuntimeError(errors::kPrivilegedInstruction);
  throw errors::RuntimeError("I/O error " + std::to_string(error));
}

}  // namespace

HardwarePorts::HardwarePorts(std::filesystem::path sysfsRoot, std::vector<CardId> cardIds,
                             std::unique_ptr<RawPortAccess> raw, std::filesystem::path devRoot)
    : sysfsRoot_(std::move(sysfsRoot)),
      cardIds_(std::move(cardIds)),
      raw_(std::move(raw)),
      devRoot_(std::move(devRoot)) {}

void HardwarePorts::AttachCard(Port base) {
  // The old state is cleared first, so an attach that finds no card leaves the empty bus and not
  // the previous card's route.
  route_.reset();
  kind_ = Route::EmptyBus;
  windowStart_ = base;
  windowSize_ = 0;

  const auto location = FindIoBar(sysfsRoot_, base);
  if (location && MayBeTheCard(location->function, cardIds_)) {
    const IoBar& bar = location->bar;
    // The window is cut at the end of the BAR: with 8 ports at 0xD000 and that base it is 8 ports
    // long. The subtraction cannot go below zero because FindIoBar returned a BAR that contains
    // the base.
    windowSize_ = std::min<std::uint32_t>(kCardPortCount, bar.start + bar.size - base);
    // ioperm reaches any port it is given: taken only when IDs configured name the card.
    const IoPermission ioPermission =
        cardIds_.empty() ? IoPermission::NotTaken : IoPermission::Allowed;
    OpenedRoute opened = OpenRoute(*location, base, static_cast<Port>(windowSize_),
                                   RouteUse::ReadWrite, *raw_, devRoot_, ioPermission);
    kind_ = opened.kind;
    route_ = std::move(opened.route);
  }
  raw_->DropPrivilege();
}

PortRoute* HardwarePorts::CardRoute(Port port, unsigned width, Port& offset) const {
  // A port below the window wraps round to a large offset and fails the test below. In a 16-port
  // window at 0xD000, four bytes at 0xD00E give 14 + 4 = 18, so the whole access misses.
  offset = static_cast<Port>(port - windowStart_);
  // No window (not the card), or bytes outside it: the empty bus.
  if (offset + width > windowSize_) return nullptr;
  if (!route_) throw errors::RuntimeError(errors::kPrivilegedInstruction);
  return route_.get();
}

std::uint32_t HardwarePorts::Read(Port port, unsigned width) {
  Port offset = 0;
  PortRoute* route = CardRoute(port, width, offset);
  if (!route) return kAllOnes;
  std::uint32_t value = 0;
  if (const int error = route->In(offset, width, value)) ThrowAccessError(error);
  return value;
}

void HardwarePorts::PortOut32(Port port, std::uint32_t value) {
  Port offset = 0;
  PortRoute* route = CardRoute(port, sizeof value, offset);
  if (!route) return;
  if (const int error = route->Out32(offset, value)) ThrowAccessError(error);
}

void HardwarePorts::PortIn32Repeated(Port port, std::span<std::uint32_t> words) {
  Port offset = 0;
  // The words all come from one port, so the check covers 4 bytes however many are asked for.
  PortRoute* route = CardRoute(port, 4, offset);
  if (!route) {
    std::fill(words.begin(), words.end(), kAllOnes);
    return;
  }
  if (const int error = route->In32Repeated(offset, words)) ThrowAccessError(error);
}

std::uint8_t HardwarePorts::PortIn8(Port port) {
  return static_cast<std::uint8_t>(Read(port, 1));
}
std::uint16_t HardwarePorts::PortIn16(Port port) {
  return static_cast<std::uint16_t>(Read(port, 2));
}
std::uint32_t HardwarePorts::PortIn32(Port port) {
  return Read(port, 4);
}

}  // namespace card
