// Runs a piece of a test in a forked child, optionally as another user or with fewer open files,
// and hands back the text it reports. Keeps the test process's own rights and limits untouched.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace testing_support {

struct ChildLimits {
  std::optional<uid_t> user;     // switch to this user and its group first (needs root)
  bool noFreeFileSlots = false;  // lower the open-file limit so no further file can be opened
};

// `body` returns the text to report; the child's exit is not examined otherwise.
inline std::string RunInChild(const ChildLimits& limits, const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string report;
    if (limits.user && (::setgid(*limits.user) != 0 || ::setuid(*limits.user) != 0)) {
      report = "could not switch user";
    } else {
      if (limits.noFreeFileSlots) {
        const int probe = ::dup(0);
        ::close(probe);
        const rlimit limit{static_cast<rlim_t>(probe), static_cast<rlim_t>(probe)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
      report = body();
    }
    (void)!::write(pipeEnds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipeEnds[0]);
  ::waitpid(child, nullptr, 0);
  return report;
}

}  // namespace testing_support
