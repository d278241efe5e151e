// Spectra averaged over records: linear (the mean of the records so far, up to N, then each new
// record weighs 1/N), exponential (each new record weighs 1/N from the first) or peak hold
// (each bin's highest). Restarts when the records stop being alike: another rate, length,
// input range or trigger, which the caller gives as a key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spectrum {

enum class Averaging { None, Linear, Exponential, PeakHold };

class SpectrumAverage {
 public:
  void Set(Averaging mode, int records);
  // Adds one record's powers; a key other than the last one's starts again.
  const std::vector<double>& Add(const std::vector<double>& power, const std::string& key);
  void Restart();
  int Count() const { return count_; }
  const std::vector<double>& Power() const { return power_; }

 private:
  Averaging mode_ = Averaging::None;
  int records_ = 8;
  int count_ = 0;
  std::string key_;
  std::vector<double> power_;
};

}  // namespace spectrum
