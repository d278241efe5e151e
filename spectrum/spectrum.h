// A channel's magnitude spectrum from DC to half the sample rate, through FFTW (single
// precision, in place), with one plan and window per record length kept between records up to
// kMostKeptSamples; a longer record's plan is made for it and freed after.
#pragma once

#include <cstdint>
#include <functional>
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

// Lengths up to this keep their plan and window between records (the card's records and their
// zero-padded transforms): a tool going through long files holds only the transform at hand,
// and the window of the last long length.
inline constexpr std::size_t kMostKeptSamples = std::size_t{1} << 20;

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
  // Hands `use` the power of each bin 0 .. length/2 (|X|^2, doubled for the bins with a mirror,
  // otherwise unscaled) of `samples` less `offset`, zero-padded to `length` samples, without a
  // window: a finer grid of frequencies between the record's bins, for where a tone lies. In
  // single precision, as the transform gives it, in the transform's own memory and only for the
  // call: a long record's padded transform is the most the figures hold.
  void PaddedPower(std::span<const double> samples, double offset, std::size_t length,
                   const std::function<void(std::span<const float>)>& use);

 private:
  struct Plan;
  // `use` with the plan for `samples`, kept or made for this once.
  template <typename Use>
  void WithPlan(std::size_t samples, Use use);
  const WindowShape& ShapeFor(WindowFunction window, std::size_t samples);
  template <typename Sample>
  Spectrum Take(std::span<const Sample> samples, double perCount, double rateHz,
                WindowFunction window);
  std::map<std::size_t, std::unique_ptr<Plan>> plans_;
  std::map<std::pair<WindowFunction, std::size_t>, WindowShape> shapes_;
  // The window of the last length above kMostKeptSamples: each channel of a long record and its
  // residual take it again.
  std::pair<WindowFunction, std::size_t> longShapeKey_{};
  WindowShape longShape_;
};

}  // namespace spectrum
