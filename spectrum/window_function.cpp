#include "spectrum/window_function.h"

#include <array>
#include <cmath>
#include <numbers>

namespace spectrum {
namespace {

struct Coefficients {
  WindowFunction window;
  std::string_view name;
  std::array<double, 5> a;  // w(n) = a0 - a1 cos(x) + a2 cos(2x) - a3 cos(3x) + a4 cos(4x)
  int mainLobeBins;
};

// Blackman-Harris: the 4-term, -92 dB form; flat-top: the 5-term form of Matlab and SciPy
// (scalloping below 0.02 dB).
constexpr std::array<Coefficients, 5> kWindows{{
    {WindowFunction::Rectangular, "rectangular", {1, 0, 0, 0, 0}, 1},
    {WindowFunction::Hann, "hann", {0.5, 0.5, 0, 0, 0}, 2},
    {WindowFunction::Hamming, "hamming", {0.54, 0.46, 0, 0, 0}, 2},
    {WindowFunction::BlackmanHarris, "blackman-harris", {0.35875, 0.48829, 0.14128, 0.01168, 0}, 4},
    {WindowFunction::FlatTop,
     "flat-top",
     {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368},
     5},
}};

const Coefficients& Of(WindowFunction window) {
  for (const Coefficients& c : kWindows) {
    if (c.window == window) return c;
  }
  return kWindows[0];
}

}  // namespace

WindowShape ShapeOf(WindowFunction window, std::size_t samples) {
  const Coefficients& c = Of(window);
  WindowShape shape;
  shape.weights.resize(samples);
  double sum = 0, squares = 0;
  for (std::size_t n = 0; n < samples; ++n) {
    const double x = 2 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(samples);
    double w = 0;
    for (std::size_t k = 0; k < c.a.size(); ++k) {
      w += (k % 2 == 0 ? 1 : -1) * c.a[k] * std::cos(static_cast<double>(k) * x);
    }
    shape.weights[n] = w;
    sum += w;
    squares += w * w;
  }
  const auto n = static_cast<double>(samples);
  shape.coherentGain = samples > 0 ? sum / n : 1;
  shape.noiseBandwidthBins = sum != 0 ? n * squares / (sum * sum) : 1;
  shape.mainLobeBins = c.mainLobeBins;
  return shape;
}

double ResponseAt(WindowFunction window, std::size_t samples, double offsetBins) {
  const Coefficients& c = Of(window);
  if (samples == 0) return 0;
  const auto n = static_cast<double>(samples);
  constexpr double pi = std::numbers::pi;
  // W(v) = e^(-j pi v (N-1)/N) sum a_m / 2 [e^(-j pi m/N) D(v-m) + e^(j pi m/N) D(v+m)], where
  // D(x) = sin(pi x) / sin(pi x / N) is the sum of e^(-j 2 pi x k / N) over the record less its
  // phase, and sin(pi (v -+ m)) = (-1)^m sin(pi v). The sines of pi (v -+ m) / N come from those
  // of pi v / N and pi m / N, a few calls of sin and cos in all: the peak search takes this for
  // every bin it weighs.
  const double sineOfOffset = std::sin(pi * offsetBins);
  const double s0 = std::sin(pi * offsetBins / n), c0 = std::cos(pi * offsetBins / n);
  const double s1 = std::sin(pi / n), c1 = std::cos(pi / n);
  // D(x) where its sine below is `below`; N cos(pi x) / cos(pi x / N) in the limit where that
  // vanishes (x a multiple of N).
  const auto dirichlet = [&](double x, double numerator, double below) {
    if (std::fabs(below) < 1e-12) return n * std::cos(pi * x) / std::cos(pi * x / n);
    return numerator / below;
  };
  double re = c.a[0] * dirichlet(offsetBins, sineOfOffset, s0), im = 0;
  double sm = 0, cm = 1;  // sin and cos of pi m / N
  for (std::size_t m = 1; m < c.a.size(); ++m) {
    const double next = sm * c1 + cm * s1;
    cm = cm * c1 - sm * s1;
    sm = next;
    if (c.a[m] == 0) continue;
    const double md = static_cast<double>(m);
    const double numerator = (m % 2 == 0 ? 1 : -1) * sineOfOffset;
    const double below = dirichlet(offsetBins - md, numerator, s0 * cm - c0 * sm);
    const double above = dirichlet(offsetBins + md, numerator, s0 * cm + c0 * sm);
    re += c.a[m] / 2 * cm * (below + above);
    im += c.a[m] / 2 * sm * (above - below);
  }
  return std::hypot(re, im) / (c.a[0] * n);
}

std::string_view NameOf(WindowFunction window) {
  return Of(window).name;
}

std::optional<WindowFunction> WindowNamed(std::string_view name) {
  for (const Coefficients& c : kWindows) {
    if (c.name == name) return c.window;
  }
  return std::nullopt;
}

}  // namespace spectrum
