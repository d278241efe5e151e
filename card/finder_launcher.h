// Starting the card finder `kartolok` and waiting, briefly, for it to finish.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace card {

class FinderLauncher {
 public:
  virtual ~FinderLauncher() = default;
  // Starts the finder and returns once it has exited or the wait's bound has passed. Whether it
  // started or succeeded is not examined.
  virtual void RunFinder() = 0;
};

inline constexpr std::chrono::milliseconds kFinderWaitBound{1800};

// Starts `program` (a path, or a name looked up along PATH) with `arguments`, stdin, stdout and
// stderr shared with this process. A finder still running when the bound passes is left to run
// on its own.
class ProcessFinderLauncher final : public FinderLauncher {
 public:
  ProcessFinderLauncher(std::string program, std::vector<std::string> arguments,
                        std::chrono::milliseconds bound = kFinderWaitBound);
  void RunFinder() override;

 private:
  std::string program_;
  std::vector<std::string> arguments_;
  std::chrono::milliseconds bound_;
};

// `kartolok` beside the running executable when it is there, else the bare name for a PATH search.
std::string FinderProgram();

}  // namespace card
