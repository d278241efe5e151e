#include "spectrum/spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <complex>
#include <cstddef>
#include <mutex>
#include <new>

namespace spectrum {
namespace {

// FFTW's planner is not thread-safe: plans are made one at a time, whichever analyzer asks.
std::mutex planning;

}  // namespace

struct SpectrumAnalyzer::Plan {
  // In place: the bins overwrite the samples, 2 (N/2 + 1) floats for both. FFTW's 64-bit
  // interface, so that no length is cut to an int.
  explicit Plan(std::size_t samples) : buffer(fftwf_alloc_real(2 * (samples / 2 + 1))) {
    if (buffer == nullptr) throw std::bad_alloc();
    const std::lock_guard lock(planning);
    fftwf_iodim64 dimension{static_cast<std::ptrdiff_t>(samples), 1, 1};
    plan = fftwf_plan_guru64_dft_r2c(1, &dimension, 0, nullptr, buffer, Bins(), FFTW_ESTIMATE);
    if (plan == nullptr) {
      fftwf_free(buffer);
      throw std::bad_alloc();
    }
  }
  ~Plan() {
    const std::lock_guard lock(planning);
    fftwf_destroy_plan(plan);
    fftwf_free(buffer);
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  fftwf_complex* Bins() { return reinterpret_cast<fftwf_complex*>(buffer); }
  float* buffer;
  fftwf_plan plan;
};

SpectrumAnalyzer::SpectrumAnalyzer() = default;
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

template <typename Use>
void SpectrumAnalyzer::WithPlan(std::size_t samples, Use use) {
  if (samples > kMostKeptSamples) {
    Plan plan(samples);
    use(plan);
    return;
  }
  auto& plan = plans_[samples];
  if (!plan) plan = std::make_unique<Plan>(samples);
  use(*plan);
}

const WindowShape& SpectrumAnalyzer::ShapeFor(WindowFunction window, std::size_t samples) {
  const std::pair key{window, samples};
  if (samples > kMostKeptSamples) {
    if (longShapeKey_ != key || longShape_.weights.size() != samples) {
      longShape_ = ShapeOf(window, samples);
      longShapeKey_ = key;
    }
    return longShape_;
  }
  auto shape = shapes_.find(key);
  if (shape == shapes_.end()) shape = shapes_.emplace(key, ShapeOf(window, samples)).first;
  return shape->second;
}

Spectrum SpectrumAnalyzer::Of(std::span<const std::int32_t> samples, double perCount, double rateHz,
                              WindowFunction window) {
  return Take(samples, perCount, rateHz, window);
}

Spectrum SpectrumAnalyzer::Of(std::span<const double> samples, double perCount, double rateHz,
                              WindowFunction window) {
  return Take(samples, perCount, rateHz, window);
}

void SpectrumAnalyzer::PaddedPower(std::span<const double> samples, double offset,
                                   std::size_t length,
                                   const std::function<void(std::span<const float>)>& use) {
  length = std::max(length, samples.size());
  if (length < 2) {
    use({});
    return;
  }
  WithPlan(length, [&](Plan& plan) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      plan.buffer[i] = static_cast<float>(samples[i] - offset);
    }
    std::fill(plan.buffer + samples.size(), plan.buffer + length, 0.0f);
    fftwf_execute(plan.plan);
    // Each bin's power over its own first float: bin k lies at floats 2k and 2k + 1, read before
    // float k, which belongs to a bin already done, is written.
    const fftwf_complex* bins = plan.Bins();
    for (std::size_t k = 0; k <= length / 2; ++k) {
      const double re = bins[k][0], im = bins[k][1];
      const bool mirrored = k != 0 && !(length % 2 == 0 && k == length / 2);
      plan.buffer[k] = static_cast<float>((mirrored ? 2 : 1) * (re * re + im * im));
    }
    use({plan.buffer, length / 2 + 1});
  });
}

template <typename Sample>
Spectrum SpectrumAnalyzer::Take(std::span<const Sample> samples, double perCount, double rateHz,
                                WindowFunction window) {
  Spectrum spectrum;
  spectrum.window = window;
  spectrum.samples = samples.size();
  if (samples.size() < 2) return spectrum;
  const std::size_t n = samples.size();
  const WindowShape& w = ShapeFor(window, n);
  spectrum.noiseBandwidthBins = w.noiseBandwidthBins;
  spectrum.mainLobeBins = w.mainLobeBins;
  spectrum.binHz = rateHz > 0 ? rateHz / static_cast<double>(n) : 0;

  WithPlan(n, [&](Plan& plan) {
    for (std::size_t i = 0; i < n; ++i) {
      plan.buffer[i] = static_cast<float>(static_cast<double>(samples[i]) * w.weights[i]);
    }
    fftwf_execute(plan.plan);
    // A sine of amplitude A centred on bin k gives |X[k]| = A N CG / 2: its mean square A^2 / 2
    // is 2 |X[k]|^2 / (N CG)^2. DC and the Nyquist bin have no mirror: |X|^2 / (N CG)^2.
    const double scale = perCount / (static_cast<double>(n) * w.coherentGain);
    const fftwf_complex* bins = plan.Bins();
    spectrum.power.resize(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
      const double re = bins[k][0], im = bins[k][1];
      const bool mirrored = k != 0 && !(n % 2 == 0 && k == n / 2);
      spectrum.power[k] = (mirrored ? 2 : 1) * (re * re + im * im) * scale * scale;
    }
  });
  return spectrum;
}

}  // namespace spectrum
