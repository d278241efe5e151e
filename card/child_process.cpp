#include "card/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

extern char** environ;

namespace card {
namespace {

// The argument vector, built before fork: the child may only make async-signal-safe calls.
class Argv {
 public:
  Argv(const std::string& program, const std::vector<std::string>& arguments) : strings_{program} {
    strings_.insert(strings_.end(), arguments.begin(), arguments.end());
    for (auto& text : strings_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// In a child, before exec: gives up every port the process may use. Turning ports off needs no
// privilege, and a process without a grant has nothing to give up.
void GiveUpPortAccess() {
#if defined(__x86_64__) || defined(__i386__)
  ::ioperm(0, 65536, 0);
#endif
}

// Runs the program in this (child) process; reports exec's error number on `errorFd`.
[[noreturn]] void ExecInChild(const char* program, char* const* argv, int errorFd) {
  GiveUpPortAccess();
  ::execve(program, argv, environ);
  const int error = errno;
  if (errorFd >= 0) (void)!::write(errorFd, &error, sizeof error);
  ::_exit(127);
}

void WaitForChild(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::filesystem::path ProgramFolder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    const std::string candidate =
        std::string(folder.empty() ? std::string_view(".") : folder).append("/").append(name);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

namespace {

// `output` >= 0: the child's stdout and stderr; `parent` > 0: the child ends with it.
pid_t Start(const std::string& program, const std::vector<std::string>& arguments, int output,
            pid_t parent) {
  Argv argv(program, arguments);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    if (output >= 0 && (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0)) {
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    // The parent may have ended before the request: then it is no longer the parent.
    if (parent > 0 && (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)) {
      ::_exit(127);
    }
    ExecInChild(program.c_str(), argv.get(), report[1]);
  }
  const int forkError = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    errno = forkError;
    return -1;
  }
  // The pipe closes on a successful exec; an error number arrives when exec failed.
  int execError = 0;
  ssize_t got;
  while ((got = ::read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == sizeof execError) {
    WaitForChild(pid);
    errno = execError;
    return -1;
  }
  return pid;
}

}  // namespace

pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  return Start(program, arguments, -1, -1);
}

pid_t StartCompanion(const std::string& program, const std::vector<std::string>& arguments,
                     int output) {
  return Start(program, arguments, output, ::getpid());
}

void RunDetached(const std::string& program, const std::vector<std::string>& arguments,
                 std::chrono::milliseconds bound) {
  Argv argv(program, arguments);
  // The grandchild holds the pipe's write end open until it exits: end of file tells the wait.
  int running[2];
  if (::pipe2(running, O_CLOEXEC) != 0) return;
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::close(running[0]);
    if (::fork() == 0) {
      ::fcntl(running[1], F_SETFD, 0);
      ExecInChild(program.c_str(), argv.get(), -1);
    }
    ::_exit(0);
  }
  ::close(running[1]);
  if (middle > 0) {
    WaitForChild(middle);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    char byte;
    for (auto left = bound; left.count() > 0;
         left = std::chrono::duration_cast<std::chrono::milliseconds>(
             deadline - std::chrono::steady_clock::now())) {
      pollfd end{running[0], POLLIN, 0};
      const int ready = ::poll(&end, 1, static_cast<int>(left.count()) + 1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || ::read(running[0], &byte, 1) <= 0) break;
    }
  }
  ::close(running[0]);
}

}  // namespace card
