// A channel's magnitude spectrum from DC to half the sample rate, through FFTW (single
// precision), with one plan per record length kept between records.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "spectrum/window_function.h"

namespace spectrum {

// Each bin's power as a mean square in the record's unit (counts or volts): a sine centred on a
// bin reads its own mean square there (amplitude-correct); summed over a sine's main lobe and
// divided by the window's noise bandwidth, any sine's mean square; summed over bins and divided
// by the noise bandwidth, noise's mean square.
struct Spectrum {
  std::vector<double> power;  // bins 0 .. N/2
  double binHz = 0;           // 0 when the rate is unknown (frequencies in bins then)
  std::size_t samples = 0;    // N
  WindowFunction window = WindowFunction::Hann;
  double noiseBandwidthBins = 1;
  int mainLobeBins = 1;
};

class SpectrumAnalyzer {
 public:
  SpectrumAnalyzer();
  ~SpectrumAnalyzer();
  SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
  SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

  // The spectrum of `samples` (counts) times `perCount`, taken at `rateHz` (0: unknown).
  Spectrum Of(std::span<const std::int32_t> samples, double perCount, double rateHz,
              WindowFunction window);
  // The same of values in counts with fractions (an average of records).
  Spectrum Of(std::span<const double> samples, double perCount, double rateHz,
              WindowFunction window);

 private:
  struct Plan;
  Plan& PlanFor(std::size_t samples);
  template <typename Sample>
  Spectrum Take(std::span<const Sample> samples, double perCount, double rateHz,
                WindowFunction window);
  std::map<std::size_t, std::unique_ptr<Plan>> plans_;
  std::map<std::pair<WindowFunction, std::size_t>, WindowShape> shapes_;
};

}  // namespace spectrum
