#include "card/hardware/port_route.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "card/hardware/card_ids.h"

namespace card {
namespace {

// A file whose pread and pwrite of 1, 2 or 4 bytes at a port's offset perform that port access:
// the BAR's sysfs resource file (offsets counted from the BAR's start) or the card driver's node
// (counted from the card's base, which is the BAR's start).
class PortFileRoute : public PortRoute {
 public:
  PortFileRoute(int fd, Port baseInFile) : fd_(fd), baseInFile_(baseInFile) {}
  ~PortFileRoute() override { ::close(fd_); }
  PortFileRoute(const PortFileRoute&) = delete;
  PortFileRoute& operator=(const PortFileRoute&) = delete;

  int In(Port offset, unsigned width, std::uint32_t& value) override {
    value = 0;  // little-endian: the low bytes take the read
    return Done(::pread(fd_, &value, width, baseInFile_ + offset), width);
  }
  int Out32(Port offset, std::uint32_t value) override {
    return Done(::pwrite(fd_, &value, sizeof value, baseInFile_ + offset), sizeof value);
  }

 protected:
  static int Done(ssize_t moved, std::size_t bytes) {
    if (moved == static_cast<ssize_t>(bytes)) return 0;
    return moved < 0 ? errno : EIO;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  Port baseInFile_;
};

// The driver's node also reads the memory port N times in one call: 4 x N bytes at its offset.
class DriverNodeRoute final : public PortFileRoute {
 public:
  explicit DriverNodeRoute(int fd) : PortFileRoute(fd, 0) {}

  // The driver may return fewer bytes than asked (its limit per call, a signal): the rest is
  // read on, from the word where the last call ended.
  int In32Repeated(Port offset, std::span<std::uint32_t> words) override {
    if (offset != kMemoryOffset || words.size() < 2) return PortRoute::In32Repeated(offset, words);
    auto* bytes = reinterpret_cast<char*>(words.data());
    std::size_t done = 0;
    while (done < words.size_bytes()) {
      const ssize_t moved = ::pread(fd(), bytes + done, words.size_bytes() - done, offset);
      if (moved < 0 && errno == EINTR) continue;
      if (moved <= 0 || moved % 4 != 0) return moved < 0 ? errno : EIO;
      done += static_cast<std::size_t>(moved);
    }
    return 0;
  }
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

std::filesystem::path DriverNode(const PciFunction& function,
                                 const std::filesystem::path& devRoot) {
  if (function.driver != kOwnDriver) return {};
  std::error_code error;
  std::filesystem::directory_iterator it(function.dir / kOwnDriver, error);
  if (error || it == std::filesystem::directory_iterator()) return {};
  return devRoot / it->path().filename();
}

OpenedRoute OpenRoute(const BarLocation& location, Port base, Port count, RouteUse use,
                      RawPortAccess& raw, const std::filesystem::path& devRoot,
                      IoPermission ioPermission) {
  const IoBar& bar = location.bar;
  const int mode = (use == RouteUse::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  if (const auto node = DriverNode(location.function, devRoot);
      !node.empty() && base == bar.start) {
    if (const int fd = ::open(node.c_str(), mode); fd >= 0) {
      return {RouteKind::DriverNode, std::make_unique<DriverNodeRoute>(fd)};
    }
  }
  if (const int fd = ::open(bar.resourceFile.c_str(), mode); fd >= 0) {
    return {RouteKind::ResourceFile,
            std::make_unique<PortFileRoute>(fd, static_cast<Port>(base - bar.start))};
  }
  if (ioPermission == IoPermission::Allowed && raw.RequestPorts(base, count) == 0) {
    return {RouteKind::IoPermission, std::make_unique<IoPermissionRoute>(raw, base)};
  }
  return {RouteKind::Refused, nullptr};
}

}  // namespace card
