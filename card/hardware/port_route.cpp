#include "card/hardware/port_route.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace card {
namespace {

// The BAR's resource file: pread and pwrite of 1, 2 or 4 bytes at a port's offset in the BAR
// perform that port access.
class ResourceFileRoute final : public PortRoute {
 public:
  ResourceFileRoute(int fd, Port baseInBar) : fd_(fd), baseInBar_(baseInBar) {}
  ~ResourceFileRoute() override { ::close(fd_); }
  ResourceFileRoute(const ResourceFileRoute&) = delete;
  ResourceFileRoute& operator=(const ResourceFileRoute&) = delete;

  int In(Port offset, unsigned width, std::uint32_t& value) override {
    value = 0;  // little-endian: the low bytes take the read
    return Done(::pread(fd_, &value, width, baseInBar_ + offset), width);
  }
  int Out32(Port offset, std::uint32_t value) override {
    return Done(::pwrite(fd_, &value, sizeof value, baseInBar_ + offset), sizeof value);
  }

 private:
  static int Done(ssize_t moved, unsigned width) {
    if (moved == static_cast<ssize_t>(width)) return 0;
    return moved < 0 ? errno : EIO;
  }

  int fd_;
  Port baseInBar_;
};

// The port instructions themselves, after ioperm granted the window.
class IoPermissionRoute final : public PortRoute {
 public:
  IoPermissionRoute(RawPortAccess& raw, Port base) : raw_(raw), base_(base) {}

  int In(Port offset, unsigned width, std::uint32_t& value) override {
    const Port port = PortAt(base_, offset);
    value = width == 1 ? raw_.In8(port) : width == 2 ? raw_.In16(port) : raw_.In32(port);
    return 0;
  }
  int Out32(Port offset, std::uint32_t value) override {
    raw_.Out32(PortAt(base_, offset), value);
    return 0;
  }

 private:
  RawPortAccess& raw_;
  Port base_;
};

}  // namespace

OpenedRoute OpenRoute(const IoBar& bar, Port base, Port count, RouteUse use, RawPortAccess& raw) {
  const int mode = use == RouteUse::ReadWrite ? O_RDWR : O_RDONLY;
  if (const int fd = ::open(bar.resourceFile.c_str(), mode | O_CLOEXEC); fd >= 0) {
    return {RouteKind::ResourceFile,
            std::make_unique<ResourceFileRoute>(fd, static_cast<Port>(base - bar.start))};
  }
  if (raw.RequestPorts(base, count) == 0) {
    return {RouteKind::IoPermission, std::make_unique<IoPermissionRoute>(raw, base)};
  }
  return {RouteKind::Refused, nullptr};
}

}  // namespace card
