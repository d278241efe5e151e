/*
 * Resolves the finder's program at each run and hands it, with its arguments and time bound, to
 * the child-process helper.
 */
#include "card/finder_launcher.h"

#include <unistd.h>

#include "card/child_process.h"

namespace card {
namespace {

constexpr char kFinderName[] = "kartolok";

}  // namespace

ProcessFinderLauncher::ProcessFinderLauncher(std::string program,
                                             std::vector<std::string> arguments,
                                             std::chrono::milliseconds bound)
    : program_(std::move(program)), arguments_(std::move(arguments)), bound_(bound) {}

void ProcessFinderLauncher::RunFinder() {
  const std::string program = FindProgram(program_);
  // Nothing is started when the lookup gives an empty path, and the caller is not told.
  if (!program.empty()) RunDetached(program, arguments_, bound_);
}

std::string FinderProgram() {
  const auto folder = ProgramFolder();
  const auto beside = folder / kFinderName;
  // With an empty folder `beside` would be a relative name, tested against the working directory.
  if (!folder.empty() && ::access(beside.c_str(), X_OK) == 0) return beside.string();
  return kFinderName;
}

}  // namespace card
