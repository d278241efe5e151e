// A monotonic clock the simulated card reads, replaceable in tests.
#pragma once

#include <chrono>
#include <cstdint>

namespace card {

class Clock {
 public:
  virtual ~Clock() = default;
  // Nanoseconds since an arbitrary fixed origin; never goes back.
  virtual std::int64_t NowNs() const = 0;
};

class SteadyClock final : public Clock {
 public:
  std::int64_t NowNs() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  std::int64_t NowNs() const override { return now_; }
  void Advance(std::chrono::nanoseconds step) { now_ += step.count(); }
  void Set(std::int64_t ns) { now_ = ns; }

 private:
  std::int64_t now_ = 1'000'000'000;
};

}  // namespace card
