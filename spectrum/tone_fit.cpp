#include "spectrum/tone_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "spectrum/spectrum.h"

namespace spectrum {
namespace {

// Orders closer than this (in bins) are one sine of the model: sampled, orders that fold onto the
// same frequency are the same signal. Further apart, the fit tells them apart.
constexpr double kSameBins = 0.05;
constexpr int kMostIterations = 30;
// From this many periods on, ten orders of harmonics are all a record's fit of the frequency
// needs; with fewer, a square's higher orders would pull it, and as many as fit are fitted.
constexpr double kPeriodsApart = 50;
constexpr int kFewIterations = 3;
// Multiply-adds a step of the frequency's fit may take (N times the parameters squared).
constexpr double kMostWork = 2e7;

double Folded(double cycles) {
  const double x = cycles - std::floor(cycles);
  return x > 0.5 ? 1 - x : x;
}

// The model's sines at a fundamental of `f` cycles per sample: [0] is the fundamental; each other
// sine is fitted at its lowest order's frequency.
struct Model {
  std::vector<FittedTone> tones;
  std::vector<int> onDc, onFundamental;
};

Model ModelAt(double f, std::size_t n, int highestOrder) {
  Model model;
  const auto bins = static_cast<double>(n);
  const double fundamental = Folded(f);
  model.tones.push_back({{1}, fundamental, 0});
  for (int h = 2; h <= highestOrder; ++h) {
    const double g = Folded(h * f);
    if (g * bins < kFewestBinsApart) {
      model.onDc.push_back(h);
      continue;
    }
    if (std::fabs(g - fundamental) * bins < kFewestBinsApart) {
      model.onFundamental.push_back(h);
      continue;
    }
    const auto same = std::find_if(model.tones.begin() + 1, model.tones.end(), [&](const auto& t) {
      return std::fabs(t.cyclesPerSample - g) * bins < kSameBins;
    });
    if (same != model.tones.end()) {
      same->orders.push_back(h);
    } else {
      model.tones.push_back({{h}, g, 0});
    }
  }
  return model;
}

// Solves normal equations (`g`, p by p, and `v`) by Cholesky on the columns scaled to unit
// length; a column that depends on the others (a sine at Nyquist has no sine part) is left out,
// its coefficient 0. Returns the coefficients and how many columns were kept.
std::pair<std::vector<double>, std::size_t> Solve(std::vector<double> g, std::vector<double> v) {
  const std::size_t p = v.size();
  std::vector<double> scale(p, 0);
  for (std::size_t i = 0; i < p; ++i) scale[i] = g[i * p + i] > 0 ? 1 / std::sqrt(g[i * p + i]) : 0;
  for (std::size_t i = 0; i < p; ++i) {
    v[i] *= scale[i];
    for (std::size_t j = 0; j < p; ++j) g[i * p + j] *= scale[i] * scale[j];
  }
  // Cholesky, in place in the lower triangle.
  std::vector<bool> kept(p, false);
  std::size_t keptCount = 0;
  for (std::size_t j = 0; j < p; ++j) {
    double d = g[j * p + j];
    for (std::size_t k = 0; k < j; ++k) {
      if (kept[k]) d -= g[j * p + k] * g[j * p + k];
    }
    if (!(scale[j] > 0) || d < 1e-12) continue;
    kept[j] = true;
    ++keptCount;
    const double root = std::sqrt(d);
    g[j * p + j] = root;
    for (std::size_t i = j + 1; i < p; ++i) {
      double sum = g[i * p + j];
      for (std::size_t k = 0; k < j; ++k) {
        if (kept[k]) sum -= g[i * p + k] * g[j * p + k];
      }
      g[i * p + j] = sum / root;
    }
  }
  std::vector<double> y(p, 0), c(p, 0);
  for (std::size_t i = 0; i < p; ++i) {
    if (!kept[i]) continue;
    double sum = v[i];
    for (std::size_t k = 0; k < i; ++k) {
      if (kept[k]) sum -= g[i * p + k] * y[k];
    }
    y[i] = sum / g[i * p + i];
  }
  for (std::size_t i = p; i-- > 0;) {
    if (!kept[i]) continue;
    double sum = y[i];
    for (std::size_t k = i + 1; k < p; ++k) {
      if (kept[k]) sum -= g[k * p + i] * c[k];
    }
    c[i] = sum / g[i * p + i];
  }
  for (std::size_t i = 0; i < p; ++i) c[i] *= scale[i];
  return {c, keptCount};
}

// The model's basis at a frequency, one sample at a time: 1, then the cosine and sine of each
// sine of the model. Time runs from the record's middle, so that the frequency's derivative is
// as independent of the other columns as it can be. Made sample by sample, never stored: a
// record's columns would not fit the caches.
class Basis {
 public:
  Basis(double f, const Model& model, std::size_t n)
      : f_(f), middle_((static_cast<double>(n) - 1) / 2) {
    for (const FittedTone& tone : model.tones) highest_ = std::max(highest_, tone.orders.front());
    columnOf_.assign(static_cast<std::size_t>(highest_) + 1, -1);
    for (std::size_t i = 0; i < model.tones.size(); ++i) {
      columnOf_[static_cast<std::size_t>(model.tones[i].orders.front())] =
          static_cast<int>(1 + 2 * i);
    }
    size_ = 1 + 2 * model.tones.size();
  }
  std::size_t Size() const { return size_; }
  double Time(std::size_t k) const { return static_cast<double>(k) - middle_; }
  void RowAt(std::size_t k, double* row) const {
    double cycles = f_ * Time(k);
    cycles -= std::round(cycles);
    const double c1 = std::cos(2 * std::numbers::pi * cycles);
    const double s1 = std::sin(2 * std::numbers::pi * cycles);
    row[0] = 1;
    double c = c1, s = s1;
    for (int order = 1; order <= highest_; ++order) {
      if (order > 1) {
        const double next = c * c1 - s * s1;
        s = s * c1 + c * s1;
        c = next;
      }
      const int column = columnOf_[static_cast<std::size_t>(order)];
      if (column < 0) continue;
      row[column] = c;
      row[column + 1] = s;
    }
  }

 private:
  double f_, middle_;
  int highest_ = 1;
  std::vector<int> columnOf_;
  std::size_t size_ = 1;
};

// Adds one row to normal equations (the lower triangle; Symmetric fills the rest).
void Accumulate(const double* row, std::size_t p, double x, std::vector<double>& g,
                std::vector<double>& v) {
  for (std::size_t i = 0; i < p; ++i) {
    const double r = row[i];
    v[i] += r * x;
    double* line = g.data() + i * p;
    for (std::size_t j = 0; j <= i; ++j) line[j] += r * row[j];
  }
}

void Symmetric(std::vector<double>& g, std::size_t p) {
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t j = i + 1; j < p; ++j) g[i * p + j] = g[j * p + i];
  }
}

// The model's coefficients at `f` and its residual.
struct LinearFit {
  double f = 0;
  std::vector<double> coefficients;  // 1, then cos and sin of each sine
  std::vector<double> residual;
  double sumOfSquares = 0;
  std::size_t kept = 0;
};

LinearFit FitAt(std::span<const double> x, double f, const Model& model) {
  const std::size_t n = x.size();
  const Basis basis(f, model, n);
  const std::size_t p = basis.Size();
  std::vector<double> g(p * p, 0), v(p, 0), row(p);
  for (std::size_t k = 0; k < n; ++k) {
    basis.RowAt(k, row.data());
    Accumulate(row.data(), p, x[k], g, v);
  }
  Symmetric(g, p);
  LinearFit fit;
  fit.f = f;
  std::tie(fit.coefficients, fit.kept) = Solve(std::move(g), std::move(v));
  fit.residual.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    basis.RowAt(k, row.data());
    double model_ = 0;
    for (std::size_t i = 0; i < p; ++i) model_ += fit.coefficients[i] * row[i];
    fit.residual[k] = x[k] - model_;
    fit.sumOfSquares += fit.residual[k] * fit.residual[k];
  }
  return fit;
}

// The Gauss-Newton step of the frequency: the model's columns and its derivative by the
// frequency, solved together against the residual.
double FrequencyStep(const LinearFit& fit, const Model& model) {
  const std::size_t n = fit.residual.size();
  const Basis basis(fit.f, model, n);
  const std::size_t p = basis.Size() + 1;
  std::vector<double> g(p * p, 0), v(p, 0), row(p);
  for (std::size_t k = 0; k < n; ++k) {
    basis.RowAt(k, row.data());
    const double t = 2 * std::numbers::pi * basis.Time(k);
    double derivative = 0;
    for (std::size_t i = 0; i < model.tones.size(); ++i) {
      const double a = fit.coefficients[1 + 2 * i], b = fit.coefficients[2 + 2 * i];
      derivative += model.tones[i].orders.front() * t * (b * row[1 + 2 * i] - a * row[2 + 2 * i]);
    }
    row[p - 1] = derivative;
    Accumulate(row.data(), p, fit.residual[k], g, v);
  }
  Symmetric(g, p);
  return Solve(std::move(g), std::move(v)).first.back();
}

bool Inside(double f, std::size_t n) {
  const auto bins = static_cast<double>(n);
  return f * bins >= kFewestBinsApart && (0.5 - f) * bins >= kFewestBinsApart / 2;
}

// Gauss-Newton on the frequency, the other coefficients solved exactly at each step; a step that
// does not lower the residual is halved.
std::optional<LinearFit> Converge(std::span<const double> x, double f, const Model& model,
                                  int iterations) {
  const std::size_t n = x.size();
  LinearFit fit = FitAt(x, f, model);
  for (int iteration = 0; iteration < iterations; ++iteration) {
    double step = FrequencyStep(fit, model);
    if (!std::isfinite(step)) return std::nullopt;
    // A step this small moves no figure: converged, whatever rounding says of the residual.
    if (std::fabs(step) * static_cast<double>(n) < 1e-9) break;
    bool better = false;
    LinearFit next;
    for (int halving = 0; halving < 4 && !better; ++halving, step /= 2) {
      if (!Inside(fit.f + step, n)) continue;
      next = FitAt(x, fit.f + step, model);
      better = next.sumOfSquares <= fit.sumOfSquares;
    }
    if (!better) break;
    fit = std::move(next);
  }
  return fit;
}

}  // namespace

double StrongestTone(std::span<const double> samples, SpectrumAnalyzer& analyzer) {
  const std::size_t n = samples.size();
  if (n < 4) return 0;
  double mean = 0;
  for (const double v : samples) mean += v;
  mean /= static_cast<double>(n);
  std::vector<double> padded(4 * n, 0);
  for (std::size_t k = 0; k < n; ++k) padded[k] = samples[k] - mean;
  const Spectrum s = analyzer.Of(padded, 1, 0, WindowFunction::Rectangular);
  const std::vector<double>& p = s.power;
  // From half a bin of the record (2 of the padded spectrum's) up.
  std::size_t highest = 2;
  for (std::size_t k = 2; k + 1 < p.size(); ++k) {
    if (p[k] > p[highest]) highest = k;
  }
  double offset = 0;
  if (highest > 0 && highest + 1 < p.size()) {
    const double curvature = p[highest - 1] - 2 * p[highest] + p[highest + 1];
    if (curvature < 0) offset = 0.5 * (p[highest - 1] - p[highest + 1]) / curvature;
  }
  return (static_cast<double>(highest) + std::clamp(offset, -0.5, 0.5)) /
         static_cast<double>(padded.size());
}

std::optional<ToneFit> FitTone(std::span<const double> samples, double cyclesPerSample,
                               int highestOrder) {
  const std::size_t n = samples.size();
  if (n < 8 || !Inside(cyclesPerSample, n)) return std::nullopt;
  // The fundamental alone first, so that the harmonics' places are known. In a record of few
  // periods its frequency is fitted again with its harmonics, as many as fit below Nyquist (a
  // square has many that would pull a fit of ten), within a bound on the work. Then the
  // figures' orders at that frequency.
  const Model alone = ModelAt(cyclesPerSample, n, 1);
  const auto first = Converge(samples, cyclesPerSample, alone, kMostIterations);
  if (!first) return std::nullopt;
  const Model model = ModelAt(first->f, n, highestOrder);
  const std::size_t parameters = 2 + 2 * model.tones.size();
  if (n <= parameters + 1) return std::nullopt;
  std::optional<LinearFit> fit;
  if (first->f * static_cast<double>(n) >= kPeriodsApart) {
    // From near the fundamental's own frequency, a few steps with the harmonics settle it.
    fit = Converge(samples, first->f, model, kFewIterations);
  } else {
    const int belowNyquist = static_cast<int>(0.5 / first->f);
    const int affordable = static_cast<int>(std::sqrt(kMostWork / static_cast<double>(n)) / 2);
    const int frequencyOrders = std::max(highestOrder, std::min(belowNyquist, affordable));
    const Model wide = ModelAt(first->f, n, frequencyOrders);
    const auto found = Converge(samples, first->f, wide, kFewIterations);
    if (found) fit = FitAt(samples, found->f, model);
  }
  if (!fit) return std::nullopt;
  // Noise and distortion: the record less its offset and fundamental.
  const Basis basis(fit->f, model, n);
  std::vector<double> row(basis.Size());
  double restSquares = 0;
  for (std::size_t k = 0; k < n; ++k) {
    basis.RowAt(k, row.data());
    double rest = samples[k];
    for (std::size_t i = 0; i < 3; ++i) rest -= fit->coefficients[i] * row[i];
    restSquares += rest * rest;
  }

  ToneFit result;
  result.offset = fit->coefficients[0];
  for (std::size_t i = 0; i < model.tones.size(); ++i) {
    FittedTone tone = model.tones[i];
    tone.cyclesPerSample = Folded(tone.orders.front() * fit->f);
    const double a = fit->coefficients[1 + 2 * i], b = fit->coefficients[2 + 2 * i];
    tone.meanSquare = (a * a + b * b) / 2;
    if (i == 0) {
      result.fundamental = std::move(tone);
    } else {
      result.harmonics.push_back(std::move(tone));
    }
  }
  result.onDc = model.onDc;
  result.onFundamental = model.onFundamental;
  const double freedom = static_cast<double>(n) - static_cast<double>(fit->kept + 1);
  result.residualMeanSquare = fit->sumOfSquares / freedom;
  result.residual = std::move(fit->residual);
  result.noiseAndDistortionMeanSquare = restSquares / (static_cast<double>(n) - 4);
  return result;
}

}  // namespace spectrum
