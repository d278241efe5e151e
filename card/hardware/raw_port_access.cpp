#include "card/hardware/raw_port_access.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define OSCYLOSKOP_HAS_PORT_IO 1
#endif

namespace card {
namespace {

// Capabilities without libcap: the raw capget/capset calls, version 3 (two 32-bit words).
struct Capabilities {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};

  bool Load() { return ::syscall(SYS_capget, &header, data) == 0; }
  bool Store() { return ::syscall(SYS_capset, &header, data) == 0; }
};

constexpr std::uint32_t kRawIoBit = 1u << CAP_SYS_RAWIO;  // CAP_SYS_RAWIO < 32

// The binary is meant to carry CAP_SYS_RAWIO as permitted only; it is made effective just for
// the ioperm call.
void RaiseRawIo() {
  Capabilities caps;
  if (!caps.Load() || !(caps.data[0].permitted & kRawIoBit)) return;
  caps.data[0].effective |= kRawIoBit;
  caps.Store();
}

class X86PortAccess final : public RawPortAccess {
 public:
  int RequestPorts(Port from, unsigned count) override {
#ifdef OSCYLOSKOP_HAS_PORT_IO
    RaiseRawIo();
    const int result = ::ioperm(from, count, 1);
    const int error = result == 0 ? 0 : errno;
    DropPrivilege();
    return error;
#else
    (void)from;
    (void)count;
    return ENOSYS;
#endif
  }

  void DropPrivilege() override {
    Capabilities caps;
    if (!caps.Load()) return;
    caps.data[0].effective &= ~kRawIoBit;
    caps.data[0].permitted &= ~kRawIoBit;
    caps.data[0].inheritable &= ~kRawIoBit;
    caps.Store();
  }

#ifdef OSCYLOSKOP_HAS_PORT_IO
  void Out32(Port port, std::uint32_t value) override {
    ::outl(value, port);
  }
  std::uint8_t In8(Port port) override {
    return ::inb(port);
  }
  std::uint16_t In16(Port port) override {
    return ::inw(port);
  }
  std::uint32_t In32(Port port) override {
    return ::inl(port);
  }
#else
  // Unreachable: RequestPorts never grants access here.
  void Out32(Port, std::uint32_t) override {}
  std::uint8_t In8(Port) override {
    return 0xFF;
  }
  std::uint16_t In16(Port) override {
    return 0xFFFF;
  }
  std::uint32_t In32(Port) override {
    return 0xFFFFFFFF;
  }
#endif
};

}  // namespace

std::unique_ptr<RawPortAccess> MakeX86PortAccess() {
  return std::make_unique<X86PortAccess>();
}

void KeepRawIoPermittedOnly() {
  Capabilities caps;
  if (!caps.Load() || !(caps.data[0].effective & kRawIoBit)) return;
  caps.data[0].effective &= ~kRawIoBit;
  caps.Store();
}

}  // namespace card
