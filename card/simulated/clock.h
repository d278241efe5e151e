// A monotonic clock the simulated card reads, replaceable in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace card {

class Clock {
 public:
  virtual ~Clock() = default;
  // Nanoseconds since an arbitrary fixed origin; never goes back.
  virtual std::int64_t NowNs() const = 0;
  // Lets time pass until `ns` where time passes on its own; a clock moved by hand (a test's)
  // does not move for it.
  virtual void SleepUntil(std::int64_t /*ns*/) const {}
};

class SteadyClock final : public Clock {
 public:
  std::int64_t NowNs() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepUntil(std::int64_t ns) const override {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns)));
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
