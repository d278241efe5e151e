// XY: one trace against another, sample by sample, with the last K records kept so that older
// ones can be drawn fading (persistence).
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <vector>

namespace traces {

struct XyPoint {
  double x = 0;
  double y = 0;
};

// The pairs (x[i], y[i]) for the samples both traces have.
std::vector<XyPoint> XyPairs(std::span<const double> x, std::span<const double> y);

class XyPersistence {
 public:
  static constexpr int kMost = 32;

  // How many records are kept (1: the newest alone); fewer drop the oldest at once.
  void SetRecords(int records);
  int Records() const { return records_; }
  void Add(std::vector<XyPoint> pairs);
  void Clear() { frames_.clear(); }
  // Oldest first.
  const std::deque<std::vector<XyPoint>>& Frames() const { return frames_; }

 private:
  int records_ = 1;
  std::deque<std::vector<XyPoint>> frames_;
};

}  // namespace traces
