#include "card/hardware/hardware_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "card/hardware/pci_sysfs.h"
#include "card/runtime_error.h"

namespace card {
namespace {

[[noreturn]] void ThrowAccessError(int error) {
  if (error == EPERM || error == EACCES) throw RuntimeError(kPrivilegedInstruction);
  throw RuntimeError("I/O error " + std::to_string(error));
}

}  // namespace

HardwarePorts::HardwarePorts(std::filesystem::path sysfsRoot, std::unique_ptr<RawPortAccess> raw)
    : sysfsRoot_(std::move(sysfsRoot)), raw_(std::move(raw)) {}

HardwarePorts::~HardwarePorts() {
  CloseResourceFile();
}

void HardwarePorts::CloseResourceFile() {
  if (resourceFd_ >= 0) ::close(resourceFd_);
  resourceFd_ = -1;
}

void HardwarePorts::AttachCard(Port base) {
  CloseResourceFile();
  route_ = Route::EmptyBus;
  windowStart_ = base;
  windowSize_ = 0;

  if (const auto location = FindIoBar(sysfsRoot_, base)) {
    const IoBar& bar = location->bar;
    barStart_ = bar.start;
    windowSize_ = std::min<std::uint32_t>(kCardPortCount, bar.start + bar.size - base);
    resourceFd_ = ::open(bar.resourceFile.c_str(), O_RDWR | O_CLOEXEC);
    if (resourceFd_ >= 0) {
      route_ = Route::ResourceFile;
    } else if (raw_->RequestPorts(base, windowSize_) == 0) {
      route_ = Route::IoPermission;
    } else {
      route_ = Route::Refused;
    }
  }
  raw_->DropPrivilege();
}

bool HardwarePorts::InCardWindow(Port port) const {
  return static_cast<Port>(port - windowStart_) < windowSize_;
}

template <typename Value>
Value HardwarePorts::Read(Port port) {
  if (!InCardWindow(port)) return std::numeric_limits<Value>::max();
  switch (route_) {
    case Route::ResourceFile: {
      Value value{};
      const ssize_t got = ::pread(resourceFd_, &value, sizeof value, port - barStart_);
      if (got != sizeof value) ThrowAccessError(got < 0 ? errno : EIO);
      return value;
    }
    case Route::IoPermission:
      if constexpr (sizeof(Value) == 1) return raw_->In8(port);
      if constexpr (sizeof(Value) == 2) return raw_->In16(port);
      if constexpr (sizeof(Value) == 4) return raw_->In32(port);
    case Route::Refused:
      throw RuntimeError(kPrivilegedInstruction);
    case Route::EmptyBus:
      break;
  }
  return std::numeric_limits<Value>::max();
}

void HardwarePorts::PortOut32(Port port, std::uint32_t value) {
  if (!InCardWindow(port)) return;
  switch (route_) {
    case Route::ResourceFile:
      if (const ssize_t put = ::pwrite(resourceFd_, &value, sizeof value, port - barStart_);
          put != sizeof value) {
        ThrowAccessError(put < 0 ? errno : EIO);
      }
      return;
    case Route::IoPermission:
      raw_->Out32(port, value);
      return;
    case Route::Refused:
      throw RuntimeError(kPrivilegedInstruction);
    case Route::EmptyBus:
      return;
  }
}

std::uint8_t HardwarePorts::PortIn8(Port port) {
  return Read<std::uint8_t>(port);
}
std::uint16_t HardwarePorts::PortIn16(Port port) {
  return Read<std::uint16_t>(port);
}
std::uint32_t HardwarePorts::PortIn32(Port port) {
  return Read<std::uint32_t>(port);
}

}  // namespace card
