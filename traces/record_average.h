// The running average of records: linear over the last N (each of them weighs 1/N, the oldest
// leaving as a new one comes) or exponential (each new record weighs 1/N). Kept in floating
// point, never rounded back to counts. Only records alike are averaged together: the caller
// gives a key (rate, length, range, trigger) and another key starts again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace traces {

enum class AverageMode { Linear, Exponential };

class RecordAverage {
 public:
  static constexpr int kFewest = 2;
  static constexpr int kMost = 256;

  // Another mode or count starts again; `records` is held within kFewest..kMost.
  void Set(AverageMode mode, int records);
  AverageMode Mode() const { return mode_; }
  int Records() const { return records_; }

  // Adds a record's two channels (counts, of equal length); another key or length starts again.
  void Add(std::span<const std::int32_t> inp1, std::span<const std::int32_t> inp2,
           const std::string& key);
  void Restart();

  // Records in the average: up to N for linear, every one since the start for exponential.
  int Count() const { return count_; }
  // Each channel's average in counts; empty before the first record. The linear average is
  // divided out here, when asked, not for every record.
  const std::array<std::vector<double>, 2>& Values() const;

 private:
  AverageMode mode_ = AverageMode::Linear;
  int records_ = 16;
  int count_ = 0;
  std::string key_;
  mutable std::array<std::vector<double>, 2> values_;
  mutable bool stale_ = false;  // the linear sums hold records not yet divided out
  std::size_t samples_ = 0;
  // Linear: the last N records, a ring from `oldest_`, and their exact sums.
  std::array<std::vector<std::int32_t>, 2> kept_;
  std::array<std::vector<std::int64_t>, 2> sums_;
  std::size_t oldest_ = 0;
};

}  // namespace traces
