// Runs inside the QEMU guest: the program's start-up with the hardware backend against the base
// in bar.txt, optionally without the rights a check takes away, and prints what happened as
// key=value lines for the host to judge. Also peeks and pokes single ports with full rights.
//
//   guest_check startup [--finder] [--without RIGHT]... [--child PORT]
//                                  RIGHT: rawio, file-override; --child: after the start-up,
//                                  a child started as Help starts its viewer tries the port
//   guest_check peek PORT          one byte through ioperm
//   guest_check peek32 PORT        one 32-bit word through ioperm
//   guest_check poke32 PORT VALUE  one 32-bit word through ioperm
//   guest_check try-read PORT      one byte with whatever access this process inherited
//   guest_check node-check NODE    the driver's node: the one-call read against single reads,
//                                  and the sizes and offsets it refuses
//   guest_check bench-readout RESOURCE NODE
//                                  32768 reads of the memory port: resource file, node word by
//                                  word, node in one call
//   guest_check hold               the start-up, then the status byte every 10 ms until an
//                                  access fails (at most 30 s)
//   guest_check read-limits NODE   what bounds one read of the node: zero bytes, a 2 GiB read,
//                                  seeking, a buffer that ends part-way, a handled signal
//   guest_check read-loop NODE S   2 GiB reads of the memory port, one after another, for S s
//   guest_check capture KONFIG LAST COUNT [--without RIGHT]...
//                                  the start-up on bar.txt, then COUNT records as
//                                  oscyloskop-capture takes them (LAST + 1 samples each): a
//                                  checksum of each; SIGINT ends a wait
//   guest_check capture-here REPLAY KONFIG LAST COUNT
//                                  the same records from the in-process simulated card playing
//                                  REPLAY (a results file): what the card behind QEMU must give
//   guest_check without RIGHT... -- COMMAND...
//                                  COMMAND without those rights (as --without above)
//   guest_check as UID GID GROUP COMMAND...
//                                  COMMAND as that user, with GROUP (0: none) as its one
//                                  supplementary group: a real unprivileged user
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/io.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <atomic>
#include <memory>

#include <fstream>
#include <optional>
#include <set>
#include "acquisition/record_taker.h"
#include "card/card_state.h"
#include "card/child_process.h"
#include "card/finder_launcher.h"
#include "card/hardware/card_ids.h"
#include "card/hardware/hardware_ports.h"
#include "card/hardware/raw_port_access.h"
#include "card/simulated/clock.h"
#include "card/simulated/played_inputs.h"
#include "card/simulated/simulated_card.h"
#include "card/startup.h"
#include "errors/runtime_error.h"

namespace {

// The finder was run by the host script already; bar.txt is in place.
class NoFinder : public card::FinderLauncher {
 public:
  void RunFinder() override {}
};

bool DropCapabilities(const std::vector<int>& capabilities) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int capability : capabilities) {
    prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    const unsigned bit = 1u << (capability % 32);
    auto& set = data[capability / 32];
    set.effective &= ~bit;
    set.permitted &= ~bit;
    set.inheritable &= ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

// The capabilities behind a right's name: rawio (port instructions), file-override (the
// resource file's mode).
void AddRight(std::vector<int>& capabilities, const std::string& right) {
  if (right == "rawio") capabilities.push_back(CAP_SYS_RAWIO);
  if (right == "file-override") {
    capabilities.push_back(CAP_DAC_OVERRIDE);
    capabilities.push_back(CAP_DAC_READ_SEARCH);
  }
}

const char* RouteName(card::HardwarePorts::Route route) {
  switch (route) {
    case card::HardwarePorts::Route::EmptyBus:
      return "emptybus";
    case card::HardwarePorts::Route::DriverNode:
      return "node";
    case card::HardwarePorts::Route::ResourceFile:
      return "sysfs";
    case card::HardwarePorts::Route::IoPermission:
      return "ioperm";
    case card::HardwarePorts::Route::Refused:
      return "refused";
  }
  return "?";
}

// What became of a child that tried to read a port: "denied" when the port instruction was
// refused (SIGSEGV), else the value it read.
std::string ChildOutcome(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return "not started";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) return "denied";
  if (WIFEXITED(status)) return "read";
  return "status " + std::to_string(status);
}

// A child that tries the port: first as Help starts its viewer, then by a bare fork and exec,
// which shows that the grant would otherwise pass on.
void TryPortFromChildren(unsigned port) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", port);
  const std::string self = card::ProgramFolder() / "guest_check";
  std::fflush(stdout);
  std::printf("child=%s\n", ChildOutcome(card::StartProgram(self, {"try-read", text})).c_str());
  std::fflush(stdout);
  const pid_t plain = ::fork();
  if (plain == 0) {
    ::execl(self.c_str(), self.c_str(), "try-read", text, nullptr);
    ::_exit(127);
  }
  std::printf("plain_child=%s\n", ChildOutcome(plain).c_str());
}

// As the program does: the card located (bar.txt, after the finder when asked) while this is
// the only thread, then the raw-I/O right dropped for good.
card::EarlyLocation LocateAsTheProgramDoes(card::HardwarePorts& ports, bool runFinder) {
  card::KeepRawIoPermittedOnly();
  NoFinder noFinder;
  card::ProcessFinderLauncher finder(card::FinderProgram(), {});
  card::FinderLocator locator(
      ports, runFinder ? static_cast<card::FinderLauncher&>(finder) : noFinder, "bar.txt");
  card::EarlyLocation located(locator);
  card::DropRawIoForGood();
  return located;
}

// The program's start-up against the card the locator names; prints its caption and route, and
// its error when it fails.
bool StartUp(card::CardState& state, card::HardwarePorts& ports, card::CardLocator& locator) {
  std::string caption = "form1";
  bool started = true;
  try {
    card::RunStartup(state, ports, locator, {}, [&](const std::string& text) { caption = text; });
  } catch (const errors::RuntimeError& error) {
    std::printf("error=%s\n", error.what());
    started = false;
  }
  std::printf("caption=%s\nroute=%s\n", caption.c_str(), RouteName(ports.route()));
  std::fflush(stdout);
  return started;
}

int Startup(const std::vector<std::string>& options) {
  bool runFinder = false;
  std::optional<unsigned> childPort;
  std::vector<int> dropped;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--finder") {
      runFinder = true;
    } else if (options[i] == "--child" && i + 1 < options.size()) {
      childPort = std::strtoul(options[++i].c_str(), nullptr, 0);
    } else if (options[i] == "--without" && i + 1 < options.size()) {
      AddRight(dropped, options[++i]);
    }
  }
  if (!dropped.empty() && !DropCapabilities(dropped)) {
    std::puts("error=could not drop capabilities");
    return 1;
  }
  card::HardwarePorts ports("/sys", card::ReadConfiguredIds(card::ProgramFolder(), std::cerr));
  card::EarlyLocation located = LocateAsTheProgramDoes(ports, runFinder);
  card::CardState state;
  StartUp(state, ports, located);
  std::printf("base=0x%04X\n", static_cast<unsigned>(state.CardBase));
  std::printf("konfig=0x%08X\n", static_cast<unsigned>(state.konfig));
  if (childPort) TryPortFromChildren(*childPort);
  if (ports.route() == card::HardwarePorts::Route::EmptyBus ||
      ports.route() == card::HardwarePorts::Route::Refused) {
    return 0;
  }
  std::printf("readback8=0x%02X\n", static_cast<unsigned>(ports.PortIn8(state.CardBase)));
  std::printf("readback32=0x%08X\n", static_cast<unsigned>(ports.PortIn32(state.CardBase)));
  // The card model's record of the last control word it was given (a port the card leaves
  // unused; on a device that is not the card, whatever that port holds).
  std::printf("lastword=0x%08X\n",
              static_cast<unsigned>(ports.PortIn32(card::PortAt(state.CardBase, 4))));
  constexpr int kReads = 20000;
  volatile unsigned sink = 0;
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < kReads; ++i) sink = sink + ports.PortIn8(state.CardBase);
  const auto spent = std::chrono::steady_clock::now() - begin;
  std::printf("read_ns=%.0f\n", std::chrono::duration<double, std::nano>(spent).count() / kReads);
  return 0;
}

// The driver's node answers like the resource file, plus N reads of the memory port in one call:
// the card plays the same record at each start, so the memory read word by word after one
// record and in one call after the next holds the same words (after the first, which is the
// word the memory port last held, as the program's readout knows).
int NodeCheck(const char* node) {
  const int fd = ::open(node, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::printf("error=%s\n", std::strerror(errno));
    return 1;
  }
  static constexpr std::uint32_t kFreeRun = 0x007F8004 | card::CmdStartRun;  // 50 MHz
  const auto takeRecord = [fd] {
    (void)!::pwrite(fd, &kFreeRun, 4, card::kControlOffset);
    std::uint8_t status = card::kStateMask;
    for (int i = 0; i < 1000 && (status & card::kStateMask) != 0; ++i) {
      (void)!::pread(fd, &status, 1, card::kControlOffset);
    }
    return (status & card::kStateMask) == 0;
  };
  constexpr std::size_t kWords = 65;
  std::vector<std::uint32_t> single(kWords), burst(kWords, 0);
  const bool first = takeRecord();
  for (auto& word : single) (void)!::pread(fd, &word, 4, card::kMemoryOffset);
  const bool second = takeRecord();
  const ssize_t got = ::pread(fd, burst.data(), kWords * 4, card::kMemoryOffset);
  std::printf("records=%s\n", first && second ? "taken" : "not complete");
  std::printf("burst_bytes=%zd\n", got);
  const bool equal = std::equal(single.begin() + 1, single.end(), burst.begin() + 1);
  std::printf("burst=%s\n", equal ? "equal" : "different");
  std::printf("distinct=%zu\n", std::set<std::uint32_t>(single.begin() + 1, single.end()).size());

  struct Case {
    bool write;
    std::size_t size;
    off_t offset;
  };
  const Case refused[] = {{false, 3, 0}, {false, 4, 13}, {false, 1, 16}, {false, 8, 0},
                          {false, 8, 4}, {false, 6, 8},  {false, 2, -1}, {true, 8, 0},
                          {true, 4, 14}, {true, 3, 0},   {true, 1, 16},  {true, 8, 8}};
  std::string wrong;
  for (const Case& c : refused) {
    char buffer[16] = {};
    const ssize_t result =
        c.write ? ::pwrite(fd, buffer, c.size, c.offset) : ::pread(fd, buffer, c.size, c.offset);
    if (!(result < 0 && errno == EINVAL)) {
      wrong += std::string(c.write ? " write" : " read") + std::to_string(c.size) + "@" +
               std::to_string(c.offset);
    }
  }
  std::printf("einval=%s\n", wrong.empty() ? "all" : wrong.c_str());
  ::close(fd);
  return 0;
}

double NsPerWord(std::chrono::steady_clock::duration spent, std::size_t words) {
  return std::chrono::duration<double, std::nano>(spent).count() / static_cast<double>(words);
}

int BenchReadout(const char* resource, const char* node) {
  constexpr std::size_t kWords = 32768;
  std::vector<std::uint32_t> words(kWords);
  const auto wordByWord = [&](const char* file) {
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    const auto begin = std::chrono::steady_clock::now();
    for (auto& word : words) (void)!::pread(fd, &word, 4, card::kMemoryOffset);
    const auto spent = std::chrono::steady_clock::now() - begin;
    ::close(fd);
    return NsPerWord(spent, kWords);
  };
  std::printf("resource_ns=%.0f\n", wordByWord(resource));
  std::printf("node_ns=%.0f\n", wordByWord(node));
  const int fd = ::open(node, O_RDONLY | O_CLOEXEC);
  const auto begin = std::chrono::steady_clock::now();
  (void)!::pread(fd, words.data(), kWords * 4, card::kMemoryOffset);
  std::printf("burst_ns=%.0f\n", NsPerWord(std::chrono::steady_clock::now() - begin, kWords));
  ::close(fd);
  return 0;
}

constexpr std::size_t kHugeRead = std::size_t{2} << 30;

// 2 GiB of address space, backed only where a read writes.
char* HugeBuffer() {
  void* memory = ::mmap(nullptr, kHugeRead, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
}

std::string Outcome(ssize_t result) {
  return result < 0 ? std::string(strerrorname_np(errno)) : std::to_string(result);
}

void OnAlarm(int) {}

int ReadLimits(const char* node) {
  const int fd = ::open(node, O_RDONLY | O_CLOEXEC);
  char* huge = HugeBuffer();
  if (fd < 0 || huge == nullptr) {
    std::printf("error=%s\n", std::strerror(errno));
    return 1;
  }
  std::printf("zero=%s\n", Outcome(::pread(fd, huge, 0, card::kMemoryOffset)).c_str());
  auto begin = std::chrono::steady_clock::now();
  std::printf("huge=%s\n", Outcome(::pread(fd, huge, kHugeRead, card::kMemoryOffset)).c_str());
  std::printf(
      "huge_ms=%.0f\n",
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());

  const off_t to8 = ::lseek(fd, 8, SEEK_SET);
  const std::string past = Outcome(::lseek(fd, 17, SEEK_SET));
  const off_t fromEnd = ::lseek(fd, -2, SEEK_END);
  std::printf("seek=%lld,%s,%lld\n", static_cast<long long>(to8), past.c_str(),
              static_cast<long long>(fromEnd));

  // 1000 bytes writable, then a read-only page: the read ends with the words that fit.
  const long page = ::sysconf(_SC_PAGESIZE);
  auto* pages = static_cast<char*>(
      ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ::mprotect(pages + page, page, PROT_READ);
  std::printf("partial=%s\n",
              Outcome(::pread(fd, pages + page - 1000, 2048, card::kMemoryOffset)).c_str());

  // A handled signal every 200 us during reads of 256 KiB: each read that it meets ends early.
  struct sigaction action {};
  action.sa_handler = OnAlarm;  // no SA_RESTART
  ::sigaction(SIGALRM, &action, nullptr);
  const itimerval every{{0, 200}, {0, 200}};
  ::setitimer(ITIMER_REAL, &every, nullptr);
  constexpr std::size_t kAsked = 256 * 1024;
  int full = 0, shortened = 0, interrupted = 0, odd = 0;
  for (int i = 0; i < 100; ++i) {
    const ssize_t got = ::pread(fd, huge, kAsked, card::kMemoryOffset);
    if (got == static_cast<ssize_t>(kAsked)) {
      ++full;
    } else if (got > 0 && got % 4 == 0) {
      ++shortened;
    } else if (got < 0 && errno == EINTR) {
      ++interrupted;
    } else {
      ++odd;
    }
  }
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  std::printf("signal=full %d, short %d, EINTR %d, other %d\n", full, shortened, interrupted, odd);
  ::close(fd);
  return 0;
}

int ReadLoop(const char* node, int seconds) {
  const int fd = ::open(node, O_RDONLY | O_CLOEXEC);
  char* huge = HugeBuffer();
  if (fd < 0 || huge == nullptr) return 1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long reads = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::pread(fd, huge, kHugeRead, card::kMemoryOffset) < 0 && errno != EINTR) break;
    ++reads;
  }
  std::printf("reads=%ld\n", reads);
  return 0;
}

std::atomic<bool> captureStop{false};
extern "C" void OnCaptureStop(int) {
  captureStop.store(true);
}

// FNV-1a over both channels' samples 0..last: equal records, equal sums.
std::uint64_t RecordSum(const acquisition::SampleBuffers& buffers, std::uint16_t last) {
  std::uint64_t sum = 1469598103934665603ull;
  for (std::size_t i = 0; i <= last; ++i) {
    for (const std::int32_t v : {buffers.Inp1[i], buffers.Inp2[i]}) {
      for (int b = 0; b < 4; ++b) {
        sum = (sum ^ ((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF)) * 1099511628211ull;
      }
    }
  }
  return sum;
}

// COUNT records through `ports` (the card at `base`), as oscyloskop-capture takes them.
int TakeRecords(card::PortIo& ports, card::Port base, std::uint32_t konfig, std::uint16_t last,
                int count) {
  struct sigaction action {};
  action.sa_handler = OnCaptureStop;
  ::sigaction(SIGINT, &action, nullptr);
  acquisition::RecordTaker taker(ports, base, konfig, last, captureStop);
  auto buffers = std::make_unique<acquisition::SampleBuffers>();
  for (int n = 1; n <= count; ++n) {
    const auto begin = std::chrono::steady_clock::now();
    const auto taken = taker.Take(*buffers);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (!taken) {
      std::printf("stopped=%d\n", n);
      taker.Stop();
      return 0;
    }
    std::printf("record%d=%016llx\n", n,
                static_cast<unsigned long long>(RecordSum(*buffers, last)));
    std::printf("record%d_ms=%.0f\n", n, ms);
    std::fflush(stdout);
  }
  taker.Stop();
  return 0;
}

int Capture(const std::vector<std::string>& arguments) {
  std::vector<int> dropped;
  for (std::size_t i = 4; i + 1 < arguments.size(); i += 2) {
    if (arguments[i] == "--without") AddRight(dropped, arguments[i + 1]);
  }
  if (!dropped.empty() && !DropCapabilities(dropped)) return 1;
  card::HardwarePorts ports("/sys", card::ReadConfiguredIds(card::ProgramFolder(), std::cerr));
  card::EarlyLocation located = LocateAsTheProgramDoes(ports, false);
  card::CardState state;
  if (!StartUp(state, ports, located)) return 0;
  try {
    return TakeRecords(ports, state.CardBase, std::stoul(arguments[1], nullptr, 0),
                       static_cast<std::uint16_t>(std::stoul(arguments[2])),
                       std::stoi(arguments[3]));
  } catch (const errors::RuntimeError& error) {
    std::printf("error=%s\n", error.what());
  }
  return 0;
}

// The sample lines of a results file ("N INP1 INP2" after the column heads); kept plain so that
// the guest needs no more libraries.
std::optional<std::vector<card::SamplePair>> SampleLines(const std::string& file) {
  std::ifstream in(file);
  std::vector<card::SamplePair> samples;
  bool heads = false;
  for (std::string line; std::getline(in, line);) {
    if (!heads) {
      heads = line.rfind("NR", 0) == 0;
      continue;
    }
    long n = 0, a = 0, b = 0;
    if (std::sscanf(line.c_str(), "%ld %ld %ld", &n, &a, &b) == 3) {
      samples.push_back({static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)});
    }
  }
  if (samples.empty()) return std::nullopt;
  return samples;
}

int CaptureHere(const std::vector<std::string>& arguments) {
  auto samples = SampleLines(arguments[1]);
  if (!samples) {
    std::printf("error=no samples in %s\n", arguments[1].c_str());
    return 1;
  }
  card::SteadyClock clock;
  card::SimulatedCard card(clock, card::SimulatedCard::kDefaultBase,
                           std::make_unique<card::PlayedInputs>(std::move(*samples)));
  return TakeRecords(card, card::SimulatedCard::kDefaultBase, std::stoul(arguments[2], nullptr, 0),
                     static_cast<std::uint16_t>(std::stoul(arguments[3])), std::stoi(arguments[4]));
}

// A running reader, as the program's status monitor: fails only when the card goes away.
int Hold() {
  card::HardwarePorts ports("/sys", card::ReadConfiguredIds(card::ProgramFolder(), std::cerr));
  NoFinder noFinder;
  card::FinderLocator locator(ports, noFinder, "bar.txt");
  card::CardState state;
  if (!StartUp(state, ports, locator)) return 0;
  try {
    for (int i = 0; i < 3000; ++i) {
      ports.PortIn8(state.CardBase);
      ::usleep(10000);
    }
    std::puts("error=none");
  } catch (const errors::RuntimeError& error) {
    std::printf("error=%s\n", error.what());
  }
  return 0;
}

// One byte or one 32-bit word through ioperm.
int Peek(unsigned port, unsigned bytes) {
  if (ioperm(port, bytes, 1) != 0) {
    std::perror("ioperm");
    return 1;
  }
  const auto at = static_cast<unsigned short>(port);
  if (bytes == 4) {
    std::printf("value=0x%08X\n", static_cast<unsigned>(inl(at)));
  } else {
    std::printf("value=0x%02X\n", static_cast<unsigned>(inb(at)));
  }
  return 0;
}

int TryRead(unsigned port) {
  std::printf("value=0x%02X\n", static_cast<unsigned>(inb(static_cast<unsigned short>(port))));
  return 0;
}

int Poke32(unsigned port, unsigned value) {
  if (ioperm(port, 4, 1) != 0) {
    std::perror("ioperm");
    return 1;
  }
  outl(value, static_cast<unsigned short>(port));
  return 0;
}

}  // namespace

// Becomes an ordinary user (setuid from root clears every capability) and runs COMMAND.
int As(char** command, unsigned uid, unsigned gid, unsigned group) {
  const gid_t groups[] = {static_cast<gid_t>(group)};
  if (::setgroups(group ? 1 : 0, groups) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
    std::perror("as");
    return 1;
  }
  const std::string self = card::ProgramFolder() / "guest_check";
  ::execv(self.c_str(), command - 1);
  std::perror("exec");
  return 1;
}

// Runs COMMAND (a program on PATH) without the named rights, also after its exec: they leave
// the bounding set too.
int Without(char** argv, int argc) {
  std::vector<int> dropped;
  int i = 0;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) AddRight(dropped, argv[i]);
  if (i + 1 >= argc || !DropCapabilities(dropped)) return 2;
  ::execvp(argv[i + 1], argv + i + 1);
  std::perror("exec");
  return 1;
}

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) return 2;
  if (arguments[0] == "as" && arguments.size() >= 5) {
    argv[4] = argv[0];  // the command's own argv[0]
    return As(argv + 5, std::stoul(arguments[1]), std::stoul(arguments[2]),
              std::stoul(arguments[3]));
  }
  if (arguments[0] == "without") return Without(argv + 2, argc - 2);
  if (arguments[0] == "startup") return Startup({arguments.begin() + 1, arguments.end()});
  if (arguments[0] == "peek" && arguments.size() == 2) {
    return Peek(std::strtoul(arguments[1].c_str(), nullptr, 0), 1);
  }
  if (arguments[0] == "peek32" && arguments.size() == 2) {
    return Peek(std::strtoul(arguments[1].c_str(), nullptr, 0), 4);
  }
  if (arguments[0] == "node-check" && arguments.size() == 2) return NodeCheck(argv[2]);
  if (arguments[0] == "bench-readout" && arguments.size() == 3)
    return BenchReadout(argv[2], argv[3]);
  if (arguments[0] == "hold") return Hold();
  if (arguments[0] == "read-limits" && arguments.size() == 2) return ReadLimits(argv[2]);
  if (arguments[0] == "capture" && arguments.size() >= 4) return Capture(arguments);
  if (arguments[0] == "capture-here" && arguments.size() == 5) return CaptureHere(arguments);
  if (arguments[0] == "read-loop" && arguments.size() == 3) {
    return ReadLoop(argv[2], std::stoi(arguments[2]));
  }
  if (arguments[0] == "try-read" && arguments.size() == 2) {
    return TryRead(std::strtoul(arguments[1].c_str(), nullptr, 0));
  }
  if (arguments[0] == "poke32" && arguments.size() == 3) {
    return Poke32(std::strtoul(arguments[1].c_str(), nullptr, 0),
                  std::strtoul(arguments[2].c_str(), nullptr, 0));
  }
  std::fputs(
      "usage: guest_check startup [--finder] [--without rawio|file-override]... [--child PORT]\n"
      "       guest_check peek PORT | peek32 PORT | poke32 PORT VALUE | try-read PORT\n"
      "       guest_check node-check NODE | bench-readout RESOURCE NODE | hold\n"
      "       guest_check read-limits NODE | read-loop NODE SECONDS\n"
      "       guest_check capture KONFIG LAST COUNT [--without RIGHT]...\n"
      "       guest_check capture-here REPLAY KONFIG LAST COUNT\n"
      "       guest_check as UID GID GROUP COMMAND...\n"
      "       guest_check without RIGHT... -- COMMAND...\n",
      stderr);
  return 2;
}
