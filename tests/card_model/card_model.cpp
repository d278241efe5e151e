// oscyloskop-card-model: the program's simulated card as a PCI function of QEMU, through its
// proxy device (-device x-pci-proxy-dev,fd=N): QEMU sends each config-space and BAR access as
// a message on a socket and waits for the reply. Built with the tests; never installed.
//
//   oscyloskop-card-model --fd N [--id VVVV:DDDD] [--replay FILE] [--delay-ms MS]
//   oscyloskop-card-model --spawn [--spawn-fd N] [--pid-file FILE] [...] -- COMMAND...
//                                  COMMAND takes this process's place with the other end as
//                                  fd N (3 unless given); the model serves from a child whose
//                                  pid goes to FILE. A second model can be the command, for a
//                                  second card.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "card/chosen_ports.h"
#include "card/hardware/card_ids.h"
#include "card/simulated/clock.h"
#include "card/simulated/simulated_card.h"
#include "formats/record_file.h"

namespace {

// QEMU's multi-process messages (hw/remote/mpqemu-link.h), in host byte order.
enum Command : std::int32_t {
  kSyncSysmem = 0,
  kReturn = 1,
  kConfigWrite = 2,
  kConfigRead = 3,
  kBarWrite = 4,
  kBarRead = 5,
  kSetIrqFd = 6,
  kDeviceReset = 7,
};

struct Header {
  std::int32_t cmd;
  std::int32_t padding;
  std::uint64_t size;
};
static_assert(sizeof(Header) == 16);

struct ConfigAccess {
  std::uint32_t address, value;
  std::int32_t length;
};
struct BarAccess {
  std::uint64_t address, value;
  std::uint32_t size;
  std::uint8_t memory;
  std::uint8_t padding[3];
};
static_assert(sizeof(BarAccess) == 24);

// A PCI type-0 header with real write masks: the ID, class 0xff00, BAR0 of 16 I/O ports.
class ConfigSpace {
 public:
  explicit ConfigSpace(card::CardId id) : id_(id) { Reset(); }

  void Reset() {
    bytes_.fill(0);
    mask_.fill(0);
    Put16(0x00, id_.vendor);
    Put16(0x02, id_.device);
    Put16(0x2c, id_.vendor);  // subsystem
    Put16(0x2e, id_.device);
    bytes_[0x08] = 0x01;  // revision
    bytes_[0x0b] = 0xff;  // class: unassigned, subclass 0
    Put32(0x10, 0x1);     // BAR0: I/O
    mask_[0x04] = 0x07;   // command: I/O, memory, bus master
    mask_[0x05] = 0x04;   // interrupt disable
    for (int i = 0; i < 4; ++i) mask_[0x10 + i] = i == 0 ? 0xf0 : 0xff;  // 16 ports
    mask_[0x3c] = 0xff;                                                  // interrupt line
  }
  std::uint32_t Read(std::uint32_t address, int length) const {
    std::uint32_t value = 0;
    for (int i = 0; i < length && address + i < bytes_.size(); ++i) {
      value |= static_cast<std::uint32_t>(bytes_[address + i]) << (8 * i);
    }
    return value;
  }
  void Write(std::uint32_t address, std::uint32_t value, int length) {
    for (int i = 0; i < length && address + i < bytes_.size(); ++i) {
      const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
      auto& stored = bytes_[address + i];
      stored =
          static_cast<std::uint8_t>((stored & ~mask_[address + i]) | (byte & mask_[address + i]));
    }
  }
  std::uint16_t IoBase() const { return static_cast<std::uint16_t>(Read(0x10, 4) & ~0x3u); }

 private:
  void Put16(std::size_t at, std::uint16_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v);
    bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void Put32(std::size_t at, std::uint32_t v) {
    Put16(at, static_cast<std::uint16_t>(v));
    Put16(at + 2, static_cast<std::uint16_t>(v >> 16));
  }

  card::CardId id_;
  std::array<std::uint8_t, 256> bytes_{};
  std::array<std::uint8_t, 256> mask_{};
};

// Receives one message; the file descriptors that come with it are closed (guest memory is
// never touched). False at the end of the stream.
bool Receive(int socket, Header& header, std::vector<char>& payload) {
  char control[CMSG_SPACE(8 * sizeof(int))];
  iovec io{&header, sizeof header};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t got = ::recvmsg(socket, &message, MSG_WAITALL | MSG_CMSG_CLOEXEC);
  if (got != static_cast<ssize_t>(sizeof header)) return false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      const std::size_t fds = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < fds; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        ::close(fd);
      }
    }
  }
  payload.resize(header.size);
  std::size_t done = 0;
  while (done < payload.size()) {
    const ssize_t n = ::recv(socket, payload.data() + done, payload.size() - done, MSG_WAITALL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Reply(int socket, std::uint64_t value) {
  struct {
    Header header;
    std::uint64_t value;
  } reply{{kReturn, 0, sizeof(std::uint64_t)}, value};
  return ::send(socket, &reply, sizeof reply, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof reply);
}

// A byte written to the card's last port (offset 15) sets off a fault of a real card: answers
// 20 ms late, or answers on time again.
constexpr std::uint64_t kFaultPort = 15;
constexpr std::uint64_t kFaultSlow = 0x51;
constexpr std::uint64_t kFaultNormal = 0x50;
constexpr int kSlowMs = 20;
// A 32-bit read at offset 4, a port the card leaves unused, tells the guest test the last
// control word the card was given (0 before any): whether a refused start-up wrote nothing.
constexpr std::uint64_t kLastWordPort = 4;

struct ModelOptions {
  int fd = -1;
  card::CardId id{0x1234, 0x05c1};  // QEMU's vendor space; no device of QEMU's has this ID
  std::optional<std::string> replay;
  int delayMs = 0;  // each BAR access answered this late: a slow card
  std::vector<std::string> spawn;
  int spawnFd = 3;
  std::optional<std::string> pidFile;  // where the serving process writes its pid
};

int Serve(const ModelOptions& options) {
  card::SteadyClock clock;
  std::optional<std::vector<card::SamplePair>> played;
  if (options.replay) {
    std::string why;
    auto replay = formats::ReadReplay(*options.replay, {}, {}, why);
    if (!replay) {
      std::cerr << "oscyloskop-card-model: " << why << "\n";
      return 2;
    }
    played = std::move(replay->samples);
  }
  const std::unique_ptr<card::SimulatedCard> card =
      card::SimulatedCardFor(clock, card::SimulatedCard::kDefaultBase, std::move(played));
  ConfigSpace config(options.id);
  int delayMs = options.delayMs;
  Header header{};
  std::vector<char> payload;
  while (Receive(options.fd, header, payload)) {
    std::uint64_t answer = 0;
    bool answers = true;
    switch (header.cmd) {
      case kConfigRead:
      case kConfigWrite: {
        ConfigAccess access{};
        std::memcpy(&access, payload.data(), std::min(payload.size(), sizeof access));
        if (header.cmd == kConfigRead) {
          answer = config.Read(access.address, access.length);
        } else {
          config.Write(access.address, access.value, access.length);
        }
        break;
      }
      case kBarRead:
      case kBarWrite: {
        BarAccess access{};
        std::memcpy(&access, payload.data(), std::min(payload.size(), sizeof access));
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // The access names the guest's port; the card answers at its own base.
        const auto port = static_cast<card::Port>(card::SimulatedCard::kDefaultBase +
                                                  (access.address - config.IoBase()));
        if (header.cmd == kBarRead && access.size == 4 &&
            access.address - config.IoBase() == kLastWordPort) {
          answer = card->lastControlWord();
        } else if (header.cmd == kBarRead) {
          answer = access.size == 1   ? card->PortIn8(port)
                   : access.size == 2 ? card->PortIn16(port)
                                      : card->PortIn32(port);
        } else if (access.size == 4) {
          card->PortOut32(port, static_cast<std::uint32_t>(access.value));
        } else if (access.size == 1 && access.address - config.IoBase() == kFaultPort) {
          // The guest test's faults: a byte at the card's last port, which the card leaves alone.
          if (access.value == kFaultSlow) delayMs = kSlowMs;
          if (access.value == kFaultNormal) delayMs = 0;
        }
        break;
      }
      case kDeviceReset:
        config.Reset();
        break;
      default:  // SYNC_SYSMEM, SET_IRQFD: no reply
        answers = false;
        break;
    }
    if (answers && !Reply(options.fd, answer)) break;
  }
  return 0;
}

// The command (QEMU) becomes this process, so whoever started it waits for QEMU itself; the
// model serves from a child, which a test may kill as a card's crash would end it.
int Spawn(ModelOptions options) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
    std::perror("oscyloskop-card-model: socketpair");
    return 1;
  }
  const pid_t model = ::fork();
  if (model < 0) {
    std::perror("oscyloskop-card-model: fork");
    return 1;
  }
  if (model == 0) {
    // Only its own socket: a model that held QEMU's end of another model's socket would keep
    // that one from seeing QEMU go.
    ::close_range(3, static_cast<unsigned>(ends[0]) - 1, 0);
    ::close_range(static_cast<unsigned>(ends[0]) + 1, ~0u, 0);
    if (options.pidFile) std::ofstream(*options.pidFile) << ::getpid() << "\n";
    options.fd = ends[0];
    ::_exit(Serve(options));
  }
  ::close(ends[0]);
  if (ends[1] != options.spawnFd) {
    ::dup2(ends[1], options.spawnFd);
    ::close(ends[1]);
  }
  std::vector<char*> argv;
  for (auto& argument : options.spawn) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  std::perror("oscyloskop-card-model: exec");
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  ModelOptions options;
  bool spawn = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (argument == "--fd") {
      options.fd = std::atoi(next().c_str());
    } else if (argument == "--id") {
      const auto id = card::ParseCardId(next());
      if (!id) {
        std::cerr << "oscyloskop-card-model: --id needs VVVV:DDDD\n";
        return 2;
      }
      options.id = *id;
    } else if (argument == "--replay") {
      options.replay = next();
    } else if (argument == "--delay-ms") {
      options.delayMs = std::atoi(next().c_str());
    } else if (argument == "--spawn") {
      spawn = true;
    } else if (argument == "--pid-file") {
      options.pidFile = next();
    } else if (argument == "--spawn-fd") {
      options.spawnFd = std::atoi(next().c_str());
      if (options.spawnFd < 3) {
        std::cerr << "oscyloskop-card-model: --spawn-fd needs a number from 3\n";
        return 2;
      }
    } else if (argument == "--") {
      for (++i; i < argc; ++i) options.spawn.emplace_back(argv[i]);
    } else {
      std::cerr << "oscyloskop-card-model: unknown argument '" << argument << "'\n";
      return 2;
    }
  }
  if (spawn) {
    if (options.spawn.empty()) {
      std::cerr << "oscyloskop-card-model: --spawn needs a command after --\n";
      return 2;
    }
    return Spawn(std::move(options));
  }
  if (options.fd < 0) {
    std::cerr << "oscyloskop-card-model: give --fd N or --spawn -- COMMAND\n";
    return 2;
  }
  return Serve(options);
}
