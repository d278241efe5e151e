/*
 * Folds each record's powers bin by bin into one running spectrum; Add starts afresh from the
 * given record when the key or bin count changes, or when averaging is off.
 */
#include "spectrum/spectrum_average.h"

#include <algorithm>

namespace spectrum {

void SpectrumAverage::Set(Averaging mode, int records) {
  if (mode != mode_ || records != records_) Restart();
  mode_ = mode;
  records_ = std::clamp(records, 1, 1 << 16);
}

void SpectrumAverage::Restart() {
  count_ = 0;
  power_.clear();
}

const std::vector<double>& SpectrumAverage::Add(const std::vector<double>& power,
                                                const std::string& key) {
  if (key != key_ || power.size() != power_.size() || mode_ == Averaging::None) Restart();
  key_ = key;
  if (count_ == 0) {
    power_ = power;
    count_ = 1;
    return power_;
  }
  ++count_;
  // With Linear and records_ at 4, the second record weighs 1/2, the third 1/3, and later ones
  // 1/4.
  const double weight =
      mode_ == Averaging::Linear ? 1.0 / std::min(count_, records_) : 1.0 / records_;
  for (std::size_t k = 0; k < power_.size(); ++k) {
    if (mode_ == Averaging::PeakHold) {
      power_[k] = std::max(power_[k], power[k]);
    } else {
      power_[k] += (power[k] - power_[k]) * weight;
    }
  }
  return power_;
}

}  // namespace spectrum
