/*
 * Averages two-channel records sample by sample. Add feeds a record either into an exponential
 * average held directly in values_, or into a ring of the last N records with exact integer sums.
 * In the linear case it only marks the result stale, and Values divides the sums when asked.
 */
#include "traces/record_average.h"

#include <algorithm>

namespace traces {

void RecordAverage::Set(AverageMode mode, int records) {
  records = std::clamp(records, kFewest, kMost);
  if (mode != mode_ || records != records_) Restart();
  mode_ = mode;
  records_ = records;
}

void RecordAverage::Restart() {
  count_ = 0;
  oldest_ = 0;
  samples_ = 0;
  stale_ = false;
  for (std::size_t c = 0; c < 2; ++c) {
    values_[c].clear();
    kept_[c].clear();
    sums_[c].clear();
  }
}

void RecordAverage::Add(std::span<const std::int32_t> inp1, std::span<const std::int32_t> inp2,
                        const std::string& key) {
  const std::size_t n = std::min(inp1.size(), inp2.size());
  if (key != key_ || n != samples_) Restart();
  key_ = key;
  samples_ = n;
  const std::array<std::span<const std::int32_t>, 2> record{inp1.first(n), inp2.first(n)};
  if (mode_ == AverageMode::Exponential) {
    ++count_;
    // Weight 1 makes the first record the starting average instead of a step up from zero: with N
    // = 4, records of 100 then 200 give 100, then 125.
    const double weight = count_ == 1 ? 1.0 : 1.0 / records_;
    for (std::size_t c = 0; c < 2; ++c) {
      std::vector<double>& average = values_[c];
      average.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        average[i] += (static_cast<double>(record[c][i]) - average[i]) * weight;
      }
    }
    return;
  }
  const auto slots = static_cast<std::size_t>(records_);
  for (std::size_t c = 0; c < 2; ++c) {
    std::vector<std::int64_t>& sum = sums_[c];
    std::vector<std::int32_t>& kept = kept_[c];
    sum.resize(n);
    const std::int32_t* in = record[c].data();
    std::int64_t* total = sum.data();
    // One pass: the oldest record leaves the sum as the new one takes its slot.
    if (static_cast<std::size_t>(count_) < slots) {
      kept.resize(kept.size() + n);
      std::int32_t* slot = kept.data() + kept.size() - n;
      for (std::size_t i = 0; i < n; ++i) {
        slot[i] = in[i];
        total[i] += in[i];
      }
    } else {
      std::int32_t* slot = kept.data() + oldest_ * n;
      for (std::size_t i = 0; i < n; ++i) {
        // Widened to 64 bits before subtracting, since the difference of two 32-bit counts can
        // overflow 32 bits.
        total[i] += std::int64_t{in[i]} - slot[i];
        slot[i] = in[i];
      }
    }
  }
  // Advanced once per record, after both channels have worked with the same count_ and oldest_.
  if (static_cast<std::size_t>(count_) < slots) {
    ++count_;
  } else {
    oldest_ = (oldest_ + 1) % slots;
  }
  stale_ = true;
}

const std::array<std::vector<double>, 2>& RecordAverage::Values() const {
  if (!stale_) return values_;
  // stale_ is set only once a linear Add has left count_ at 1 or more, so this never divides by
  // zero.
  const double share = 1.0 / count_;
  for (std::size_t c = 0; c < 2; ++c) {
    values_[c].resize(samples_);
    for (std::size_t i = 0; i < samples_; ++i) {
      values_[c][i] = static_cast<double>(sums_[c][i]) * share;
    }
  }
  stale_ = false;
  return values_;
}

}  // namespace traces
