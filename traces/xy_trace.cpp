/*
 * Pairs two traces up to the shorter one's length and keeps the newest pair lists in a queue
 * trimmed from the front.
 */
#include "traces/xy_trace.h"

#include <algorithm>

namespace traces {

std::vector<XyPoint> XyPairs(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = std::min(x.size(), y.size());
  std::vector<XyPoint> pairs(n);
  for (std::size_t i = 0; i < n; ++i) pairs[i] = {x[i], y[i]};
  return pairs;
}

void XyPersistence::SetRecords(int records) {
  // At least 1, so trimming never removes the frame just added.
  records_ = std::clamp(records, 1, kMost);
  while (frames_.size() > static_cast<std::size_t>(records_)) frames_.pop_front();
}

void XyPersistence::Add(std::vector<XyPoint> pairs) {
  frames_.push_back(std::move(pairs));
  while (frames_.size() > static_cast<std::size_t>(records_)) frames_.pop_front();
}

}  // namespace traces
