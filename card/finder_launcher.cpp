#include "card/finder_launcher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

extern char** environ;

namespace card {
namespace {

constexpr char kFinderName[] = "kartolok";

}  // namespace

ProcessFinderLauncher::ProcessFinderLauncher(std::string program,
                                             std::vector<std::string> arguments,
                                             std::chrono::milliseconds bound)
    : program_(std::move(program)), arguments_(std::move(arguments)), bound_(bound) {}

void ProcessFinderLauncher::RunFinder() {
  std::vector<char*> argv;
  argv.push_back(program_.data());
  for (auto& argument : arguments_) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawnp searches PATH only for a name without a slash.
  if (::posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;

  const auto deadline = std::chrono::steady_clock::now() + bound_;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

std::string FinderProgram() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto beside = self.parent_path() / kFinderName;
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return kFinderName;
}

}  // namespace card
