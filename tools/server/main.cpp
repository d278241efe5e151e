// oscyloskop-server: the card as an SCPI instrument on a TCP socket, one client at a time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "card/child_process.h"
#include "scpi/line_reader.h"
#include "session/acquisition_session.h"
#include "tools/server/scope_commands.h"
#include "tools/server/server_options.h"

#ifndef OSCYLOSKOP_VERSION
#define OSCYLOSKOP_VERSION "0"
#endif

namespace {

constexpr char kWho[] = "oscyloskop-server";
// Carries a stop signal into the main loop: the handler writes a byte to end 1 and poll watches
// end 0. Both ends are non-blocking, so the handler cannot hang on a full pipe.
int signalPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const char byte = 1;
  if (::write(signalPipe[1], &byte, 1) < 0) {
    // The pipe is full: the loop is told already.
  }
}

void Say(const std::string& text) {
  std::cerr << kWho << ": " << text << std::endl;
}

// A closed file descriptor on scope exit.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string PeerOf(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  char text[INET6_ADDRSTRLEN] = "?";
  std::uint16_t port = 0;
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  return std::string(text) + ":" + std::to_string(port);
}

// The listening socket, or -1 with the reason said.
int Listen(const server::ServerOptions& options) {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = AF_INET;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (::inet_pton(AF_INET, options.listen.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(options.port);
    length = sizeof *v4;
  } else {
    family = AF_INET6;
    ::inet_pton(AF_INET6, options.listen.c_str(), &v6->sin6_addr);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(options.port);
    length = sizeof *v6;
  }
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Say(std::string("cannot open a socket: ") + std::strerror(errno));
    return -1;
  }
  // Lets a restarted server bind its port while connections of the previous run still sit in
  // TIME_WAIT.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
    Say("cannot listen on " + options.listen + " port " + std::to_string(options.port) + ": " +
        std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

// A client that dies unseen (cable, crash, sleep) is noticed within about half a minute.
void KeepAlive(int fd) {
  // After 10 s of silence come probes 5 s apart, and three unanswered ones end the connection: 10
  // + 3 × 5 = 25 s. TCP_NODELAY sends short replies without waiting for more data to fill a
  // packet.
  const int on = 1, idle = 10, interval = 5, count = 3;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Whether Avahi's daemon answers on its socket.
bool AvahiRuns() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, "/run/avahi-daemon/socket", sizeof address.sun_path - 1);
  const bool runs = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return runs;
}

// avahi-publish running for as long as the server, its messages read here: the service is
// said to be announced only once Avahi has established it, and its failure is said.
class Announcement {
 public:
  Announcement() = default;
  Announcement(const Announcement&) = delete;
  Announcement& operator=(const Announcement&) = delete;
  ~Announcement() { Withdraw(); }

  void Start(std::uint16_t port) {
    port_ = port;
    if (!AvahiRuns()) {
      Say("not announced: Avahi's daemon does not run (/run/avahi-daemon/socket)");
      return;
    }
    const std::string publish = card::FindProgram("avahi-publish");
    if (publish.empty()) {
      Say("not announced: avahi-publish is missing (Debian's package avahi-utils)");
      return;
    }
    char host[256] = "localhost";
    ::gethostname(host, sizeof host - 1);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
      Say(std::string("not announced: cannot make a pipe: ") + std::strerror(errno));
      return;
    }
    pid_ = card::StartCompanion(
        publish,
        {"-s", std::string("Oscyloskop on ") + host, "_scpi-raw._tcp", std::to_string(port)},
        output[1]);
    // Kept before close, which may overwrite errno. The write end is closed here so that the
    // child's exit leaves no writer and Read meets the end of the output.
    const int error = errno;
    ::close(output[1]);
    if (pid_ < 0) {
      ::close(output[0]);
      Say(std::string("not announced: avahi-publish: ") + std::strerror(error));
      return;
    }
    // Read empties the pipe until read fails with EAGAIN; on a blocking pipe it would hold up the
    // whole server loop.
    fd_ = output[0];
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }

  // avahi-publish's messages, to be read when it is readable; -1 when none runs.
  int Fd() const { return fd_; }

  // Gathers output in text_ and passes on whole lines, so a message split over two reads is put
  // together first. At the end of output the child is reaped and fd_ turns to -1, which takes it
  // out of the poll.
  void Read() {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
      text_.append(buffer, static_cast<std::size_t>(got));
      for (auto end = text_.find('\n'); end != std::string::npos; end = text_.find('\n')) {
        Line(text_.substr(0, end));
        text_.erase(0, end + 1);
      }
    }
    // Nothing more for now; an unfinished line stays in text_ for the next call.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // End of its output: it has ended (the daemon went, or it could not register).
    if (!text_.empty()) Line(text_);
    const int status = Reap();
    // The child's last message other than the success line is preferred; its exit status or signal
    // stands in when it said nothing.
    const std::string why =
        !last_.empty()        ? last_
        : WIFEXITED(status)   ? "ended with status " + std::to_string(WEXITSTATUS(status))
        : WIFSIGNALED(status) ? std::string("ended by signal ") + ::strsignal(WTERMSIG(status))
                              : std::string("ended");
    Say((established_ ? "announcement withdrawn: avahi-publish: "
                      : "not announced: avahi-publish: ") +
        why);
  }

  // May be called twice, as main and the destructor both do: after the first call pid_ and fd_ are
  // -1 and nothing is left to do.
  void Withdraw() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    Reap();
  }

 private:
  void Line(const std::string& line) {
    static constexpr char kEstablished[] = "Established under name '";
    // sizeof counts the terminating zero, so it is 25 for a prefix of 24 characters. For
    // "Established under name 'Scope'", 30 characters, substr(24, 5) gives Scope without its
    // closing quote.
    if (line.rfind(kEstablished, 0) == 0 && line.size() > sizeof kEstablished) {
      established_ = true;
      Say("announced as _scpi-raw._tcp on port " + std::to_string(port_) + " (" +
          line.substr(sizeof kEstablished - 1, line.size() - sizeof kEstablished) + ")");
    } else if (!line.empty()) {
      last_ = line;
    }
  }

  // Waits for the ended (or ending) avahi-publish; its wait status.
  int Reap() {
    int status = 0;
    // Blocks until the child has ended and retries when a signal interrupts the wait. Without this
    // call the child would stay a zombie.
    if (pid_ > 0) {
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (fd_ >= 0) ::close(fd_);
    pid_ = -1;
    fd_ = -1;
    return status;
  }

  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string text_;
  std::string last_;
  bool established_ = false;
};

// The controlling client: its socket, what it sent not yet run, and replies not yet sent.
struct Client {
  int fd = -1;
  std::string peer;
  scpi::LineReader input;
  std::string output;
  bool sentAll = false;  // it shut its side: the lines it sent are still answered
};

// 4 MiB (4 × 1048576 = 4194304 bytes). It is tested before a line runs, so the output can pass it
// by what the last line adds.
constexpr std::size_t kMostPendingOutput = 4 << 20;

// Sends what it can; false when the client is gone.
bool Flush(Client& client) {
  // send may take only a part, which is erased before the next try. A full socket counts as
  // success, the rest waiting for POLLOUT; on false, errno still holds the reason for the caller.
  while (!client.output.empty()) {
    const ssize_t sent =
        ::send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    client.output.erase(0, static_cast<std::size_t>(sent));
  }
  return true;
}

// Runs the client's whole lines while none waits for the record.
void RunLines(Client& client, server::Scope& scope) {
  scpi::Interpreter& interpreter = scope.Interpreter();
  std::string line;
  // Stops at a line that waits for a record, at the output limit or when no whole line is left.
  // Remaining input stays in client.input, so the caller must run this again once that changes.
  while (!interpreter.Waiting() && client.output.size() < kMostPendingOutput) {
    const scpi::LineReader::Got got = client.input.Next(line);
    if (got == scpi::LineReader::Got::Nothing) break;
    // Brings in the acquirer's news before each line, so the line works on the latest record.
    scope.Refresh(client.output);
    if (got == scpi::LineReader::Got::Overrun) {
      interpreter.Push({-363, "a line over 4096 bytes, discarded to its LF"});
      continue;
    }
    interpreter.Run(line, client.output);
  }
}

}  // namespace

int main(int argc, char** argv) {
  session::KeepRawIoUntilLocated();
  const server::ParsedServer parsed = server::ParseServerOptions({argv + 1, argv + argc});
  if (!parsed.options) {
    std::cerr << kWho << ": " << parsed.error << "\n\n" << server::ServerUsage();
    return 2;
  }
  const server::ServerOptions& options = *parsed.options;
  if (options.help) {
    std::cout << server::ServerUsage();
    return 0;
  }
  if (options.version) {
    std::cout << kWho << " " << OSCYLOSKOP_VERSION << "\n";
    return 0;
  }
  // Tested before the card is opened. Wrong options and this refusal give status 2, failures of
  // the start-up 1.
  if (::geteuid() == 0) {
    Say("will not run as root: start it as the operator (a member of the group oscyloskop)");
    return 2;
  }

  // SIGTERM during the start-up ends the run as cleanly as later.
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    Say(std::string("cannot make a pipe: ") + std::strerror(errno));
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A write to a peer that has gone then fails with EPIPE instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<session::Session> card;
  try {
    card = session::Session::Open(options.source, {}, false, std::cerr, kWho);
  } catch (const session::StartFailure& failure) {
    Say(failure.what());
    return 1;
  }

  // The card's port right is gone by now: only then is the socket opened.
  Descriptor listener{Listen(options)};
  if (listener.fd < 0) return 1;
  if (options.listenGiven && options.listen != "127.0.0.1" && options.listen != "::1") {
    Say("listening on " + options.listen +
        ": anyone who reaches that address can drive the card (raw SCPI has no authentication)");
  }

  // A counter: several wakes before the loop comes round add up, and one read takes them all.
  Descriptor wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  const std::string model = std::string(options.source.replayFile      ? "PCI card (replay)"
                                        : options.source.simulatedBase ? "PCI card (simulated)"
                                                                       : "PCI card");
  // Declared after card and wake, so it is destroyed before them: its acquisition thread uses both
  // and is joined by then.
  server::Scope scope(*card, wake.fd, model);
  Announcement announcement;
  if (options.announce) announcement.Start(options.port);
  Say("listening on " + options.listen + " port " + std::to_string(options.port) + " (" +
      card->Caption().substr(2) + ")");

  Client client;
  // Resetting client drops unread lines and unsent replies and sets fd to -1, which lets the next
  // connection in; Release ends a take the client left running.
  auto closeClient = [&](const std::string& why) {
    Say("connection from " + client.peer + " closed" + (why.empty() ? "" : ": " + why));
    ::close(client.fd);
    client = Client{};
    scope.Release();
  };
  while (true) {
    // poll passes over a negative descriptor: no client, no announcement.
    pollfd fds[5] = {{signalPipe[0], POLLIN, 0},
                     {wake.fd, POLLIN, 0},
                     {listener.fd, POLLIN, 0},
                     {client.fd, 0, 0},
                     {announcement.Fd(), POLLIN, 0}};
    if (client.fd >= 0) {
      // A client that does not read its replies is not read from either.
      fds[3].events = static_cast<short>((client.output.size() < kMostPendingOutput ? POLLIN : 0) |
                                         (client.output.empty() ? 0 : POLLOUT));
    }
    if (::poll(fds, 5, -1) < 0) {
      // A stop signal may have broken into poll; the next round finds its byte in the pipe and
      // leaves the loop.
      if (errno == EINTR) continue;
      Say(std::string("poll: ") + std::strerror(errno));
      break;
    }
    if (fds[0].revents != 0) break;
    if (fds[4].revents != 0) announcement.Read();
    if (fds[1].revents != 0) {
      std::uint64_t count = 0;
      if (::read(wake.fd, &count, sizeof count) < 0) {
        // Nothing to take: woken by another.
      }
      if (client.fd >= 0) {
        // Refresh may complete the line that waited for the record; the lines behind it can then
        // run.
        scope.Refresh(client.output);
        RunLines(client, scope);
      } else {
        // State is taken in without a client too; replies have nobody to go to and are dropped.
        std::string lost;
        scope.Refresh(lost);
      }
    }
    if (fds[2].revents != 0) {
      // Accepted even while a client holds the card, so that the second caller is closed at once
      // and not left in the backlog.
      const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        if (client.fd >= 0) {
          Say("connection from " + PeerOf(fd) + " refused: " + client.peer + " holds the card");
          ::close(fd);
        } else {
          client.fd = fd;
          client.peer = PeerOf(fd);
          KeepAlive(fd);
          scope.Interpreter().NewConnection();
          Say("connection from " + client.peer + " opened");
        }
      }
    }
    if (client.fd >= 0 && fds[3].revents != 0) {
      // POLLIN comes before the hang-up test, so what a client sent before it left is still read.
      if ((fds[3].revents & POLLIN) != 0) {
        char buffer[65536];
        const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno != EAGAIN && errno != EINTR) {
          closeClient(std::strerror(errno));
          // fds still describes the closed connection, so the round starts anew.
          continue;
        }
        if (got == 0) client.sentAll = true;
        if (got > 0) client.input.Add({buffer, static_cast<std::size_t>(got)});
        RunLines(client, scope);
      } else if ((fds[3].revents & (POLLHUP | POLLERR)) != 0) {
        closeClient("");
        continue;
      }
      if (!Flush(client)) {
        closeClient(std::strerror(errno));
        continue;
      }
      // Flush may have brought the output under the limit; lines already held in client.input
      // raise no new POLLIN, so they are tried here.
      RunLines(client, scope);
    }
    // Sends what RunLines just added without waiting for a POLLOUT round. A client that shut its
    // side is closed only when its replies are out and no line waits for a record.
    if (client.fd >= 0 && !Flush(client)) {
      closeClient(std::strerror(errno));
    } else if (client.fd >= 0 && client.sentAll && client.output.empty() &&
               !scope.Interpreter().Waiting()) {
      closeClient("");
    }
  }
  if (client.fd >= 0) closeClient("the server ends");
  scope.Abort();
  announcement.Withdraw();
  Say("ended");
  return 0;
}
