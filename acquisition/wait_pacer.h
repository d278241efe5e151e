// Keeps a wait that polls the card from burning a processor core.
#pragma once

#include <chrono>

namespace acquisition {

// The first millisecond of a wait polls flat out, so a quick card costs nothing extra; after
// that each round sleeps briefly, so a record is still noticed within about 2 ms while an
// endless wait costs a few percent of one core.
class WaitPacer {
 public:
  static constexpr std::chrono::microseconds kBusySpan{1000};
  static constexpr std::chrono::microseconds kNap{900};

  void Begin() { begin_ = std::chrono::steady_clock::now(); }
  void BetweenRounds();

 private:
  std::chrono::steady_clock::time_point begin_;
};

}  // namespace acquisition
