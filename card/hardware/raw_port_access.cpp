/*
 * Wraps the x86 port instructions together with the capability that ioperm needs. RequestPorts
 * raises CAP_SYS_RAWIO, calls ioperm and lowers it again; DropPrivilege then removes it
 * altogether. The order matters: ports must be requested before the drop, while access already
 * granted by ioperm outlasts it.
 */
#include "card/hardware/raw_port_access.h"

#include <sys/capability.h>
#include <sys/prctl.h>

#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// Chooses at compile time between the real instructions and stubs that go with the ENOSYS answer.
#define OSCYLOSKOP_HAS_PORT_IO 1
#endif

namespace card {
namespace {

// Sets CAP_SYS_RAWIO in the calling thread's given sets to `value`; other capabilities stay.
void SetRawIo(std::initializer_list<cap_flag_t> sets, cap_flag_value_t value) {
  // The flags are edited in a copy, and the thread's own sets change only at cap_set_proc, in a
  // single step.
  cap_t caps = ::cap_get_proc();
  if (caps == nullptr) return;
  const cap_value_t rawIo[] = {CAP_SYS_RAWIO};
  for (const cap_flag_t set : sets) ::cap_set_flag(caps, set, 1, rawIo, value);
  ::cap_set_proc(caps);
  ::cap_free(caps);
}

// The kernel lets a thread make a capability effective only if it is permitted, so RequestPorts
// asks this first.
bool RawIoPermitted() {
  cap_t caps = ::cap_get_proc();
  if (caps == nullptr) return false;
  cap_flag_value_t permitted = CAP_CLEAR;
  ::cap_get_flag(caps, CAP_SYS_RAWIO, CAP_PERMITTED, &permitted);
  ::cap_free(caps);
  return permitted == CAP_SET;
}

class X86PortAccess final : public RawPortAccess {
 public:
  int RequestPorts(Port from, unsigned count) override {
#ifdef OSCYLOSKOP_HAS_PORT_IO
    // The binary carries CAP_SYS_RAWIO as permitted only; it is effective just for this call.
    if (RawIoPermitted()) SetRawIo({CAP_EFFECTIVE}, CAP_SET);
    const int result = ::ioperm(from, count, 1);
    // errno is saved before the capability calls that follow, as they may overwrite it.
    const int error = result == 0 ? 0 : errno;
    KeepRawIoPermittedOnly();
    return error;
#else
    (void)from;
    (void)count;
    return ENOSYS;
#endif
  }

  void DropPrivilege() override {
    DropRawIoForGood();
  }

#ifdef OSCYLOSKOP_HAS_PORT_IO
  // outl takes the value first and the port second, the reverse of this method.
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
  SetRawIo({CAP_EFFECTIVE}, CAP_CLEAR);
}

void DropRawIoForGood() {
  ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_RAWIO, 0, 0);
  // Effective and permitted are cleared together, since the kernel refuses an effective capability
  // that is not permitted.
  SetRawIo({CAP_EFFECTIVE, CAP_PERMITTED, CAP_INHERITABLE}, CAP_CLEAR);
}

}  // namespace card
