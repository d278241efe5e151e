#include "spectrum/spectrum.h"

#include <fftw3.h>

#include <complex>
#include <mutex>

namespace spectrum {
namespace {

// FFTW's planner is not thread-safe: plans are made one at a time, whichever analyzer asks.
std::mutex planning;

}  // namespace

struct SpectrumAnalyzer::Plan {
  explicit Plan(std::size_t samples)
      : in(fftwf_alloc_real(samples)), out(fftwf_alloc_complex(samples / 2 + 1)) {
    const std::lock_guard lock(planning);
    plan = fftwf_plan_dft_r2c_1d(static_cast<int>(samples), in, out, FFTW_ESTIMATE);
  }
  ~Plan() {
    const std::lock_guard lock(planning);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  float* in;
  fftwf_complex* out;
  fftwf_plan plan;
};

SpectrumAnalyzer::SpectrumAnalyzer() = default;
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

SpectrumAnalyzer::Plan& SpectrumAnalyzer::PlanFor(std::size_t samples) {
  auto& plan = plans_[samples];
  if (!plan) plan = std::make_unique<Plan>(samples);
  return *plan;
}

Spectrum SpectrumAnalyzer::Of(std::span<const std::int32_t> samples, double perCount, double rateHz,
                              WindowFunction window) {
  return Take(samples, perCount, rateHz, window);
}

Spectrum SpectrumAnalyzer::Of(std::span<const double> samples, double perCount, double rateHz,
                              WindowFunction window) {
  return Take(samples, perCount, rateHz, window);
}

template <typename Sample>
Spectrum SpectrumAnalyzer::Take(std::span<const Sample> samples, double perCount, double rateHz,
                                WindowFunction window) {
  Spectrum spectrum;
  spectrum.window = window;
  spectrum.samples = samples.size();
  if (samples.size() < 2) return spectrum;
  const std::size_t n = samples.size();
  auto shape = shapes_.find({window, n});
  if (shape == shapes_.end())
    shape = shapes_.emplace(std::pair{window, n}, ShapeOf(window, n)).first;
  const WindowShape& w = shape->second;
  spectrum.noiseBandwidthBins = w.noiseBandwidthBins;
  spectrum.mainLobeBins = w.mainLobeBins;
  spectrum.binHz = rateHz > 0 ? rateHz / static_cast<double>(n) : 0;

  Plan& plan = PlanFor(n);
  for (std::size_t i = 0; i < n; ++i) {
    plan.in[i] = static_cast<float>(static_cast<double>(samples[i]) * w.weights[i]);
  }
  fftwf_execute(plan.plan);
  // A sine of amplitude A centred on bin k gives |X[k]| = A N CG / 2: its mean square A^2 / 2
  // is 2 |X[k]|^2 / (N CG)^2. DC and the Nyquist bin have no mirror: |X|^2 / (N CG)^2.
  const double scale = perCount / (static_cast<double>(n) * w.coherentGain);
  spectrum.power.resize(n / 2 + 1);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const double re = plan.out[k][0], im = plan.out[k][1];
    const bool mirrored = k != 0 && !(n % 2 == 0 && k == n / 2);
    spectrum.power[k] = (mirrored ? 2 : 1) * (re * re + im * im) * scale * scale;
  }
  return spectrum;
}

}  // namespace spectrum
