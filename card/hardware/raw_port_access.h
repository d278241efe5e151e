// The processor's port instructions and the right to execute them.
#pragma once

#include <cstdint>
#include <memory>

#include "card/ports.h"

namespace card {

class RawPortAccess {
 public:
  virtual ~RawPortAccess() = default;

  // Asks for the right to use count ports from `from` (ioperm), with CAP_SYS_RAWIO effective for
  // that call only. Returns 0 or the error number.
  virtual int RequestPorts(Port from, unsigned count) = 0;
  // Gives up CAP_SYS_RAWIO for good; called once the card's ports are settled.
  virtual void DropPrivilege() = 0;

  virtual void Out32(Port port, std::uint32_t value) = 0;
  virtual std::uint8_t In8(Port port) = 0;
  virtual std::uint16_t In16(Port port) = 0;
  virtual std::uint32_t In32(Port port) = 0;
};

// The x86 instructions; on other processors every request answers ENOSYS.
std::unique_ptr<RawPortAccess> MakeX86PortAccess();

// Capability sets belong to each thread and a new thread copies its creator's, so both calls
// below act on the calling thread only: make them while it is the process's only thread.

// Clears CAP_SYS_RAWIO from the effective set, keeping it permitted for the one ioperm call.
void KeepRawIoPermittedOnly();

// Clears CAP_SYS_RAWIO from the effective, permitted, inheritable and ambient sets: it cannot be
// raised again, nor passed to a program this one starts.
void DropRawIoForGood();

}  // namespace card
