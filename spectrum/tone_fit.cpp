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

// Solves the normal equations of `columns` against `x` by Cholesky on the columns scaled to unit
// length; a column that depends on the others (a sine at Nyquist has no sine part) is left out,
// its coefficient 0. Returns the coefficients and how many columns were kept.
std::pair<std::vector<double>, std::size_t> LeastSquares(
    const std::vector<std::vector<double>>& columns, std::span<const double> x) {
  const std::size_t p = columns.size();
  const std::size_t n = x.size();
  std::vector<double> g(p * p, 0), v(p, 0);
  for (std::size_t i = 0; i < p; ++i) {
    const double* a = columns[i].data();
    for (std::size_t j = i; j < p; ++j) {
      const double* b = columns[j].data();
      double sum = 0;
      for (std::size_t k = 0; k < n; ++k) sum += a[k] * b[k];
      g[i * p + j] = g[j * p + i] = sum;
    }
    double sum = 0;
    for (std::size_t k = 0; k < n; ++k) sum += a[k] * x[k];
    v[i] = sum;
  }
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
      double s = g[i * p + j];
      for (std::size_t k = 0; k < j; ++k) {
        if (kept[k]) s -= g[i * p + k] * g[j * p + k];
      }
      g[i * p + j] = s / root;
    }
  }
  std::vector<double> y(p, 0), c(p, 0);
  for (std::size_t i = 0; i < p; ++i) {
    if (!kept[i]) continue;
    double s = v[i];
    for (std::size_t k = 0; k < i; ++k) {
      if (kept[k]) s -= g[i * p + k] * y[k];
    }
    y[i] = s / g[i * p + i];
  }
  for (std::size_t i = p; i-- > 0;) {
    if (!kept[i]) continue;
    double s = y[i];
    for (std::size_t k = i + 1; k < p; ++k) {
      if (kept[k]) s -= g[k * p + i] * c[k];
    }
    c[i] = s / g[i * p + i];
  }
  for (std::size_t i = 0; i < p; ++i) c[i] *= scale[i];
  return {c, keptCount};
}

// The model's columns at `f`, its coefficients and residual. Time runs from the record's middle,
// so the frequency's column is as independent of the others as it can be.
struct LinearFit {
  double f = 0;
  std::vector<std::vector<double>> columns;  // 1, then cos and sin of each sine
  std::vector<double> coefficients;
  std::vector<double> residual;
  double sumOfSquares = 0;
  std::size_t kept = 0;
};

LinearFit FitAt(std::span<const double> x, double f, const Model& model) {
  const std::size_t n = x.size();
  LinearFit fit;
  fit.f = f;
  fit.columns.assign(1 + 2 * model.tones.size(), std::vector<double>(n));
  std::fill(fit.columns[0].begin(), fit.columns[0].end(), 1.0);
  int highest = 1;
  for (const FittedTone& tone : model.tones) highest = std::max(highest, tone.orders.front());
  std::vector<int> columnOf(static_cast<std::size_t>(highest) + 1, -1);
  for (std::size_t i = 0; i < model.tones.size(); ++i) {
    columnOf[static_cast<std::size_t>(model.tones[i].orders.front())] = static_cast<int>(1 + 2 * i);
  }
  const double middle = (static_cast<double>(n) - 1) / 2;
  for (std::size_t k = 0; k < n; ++k) {
    double cycles = f * (static_cast<double>(k) - middle);
    cycles -= std::round(cycles);
    const double c1 = std::cos(2 * std::numbers::pi * cycles);
    const double s1 = std::sin(2 * std::numbers::pi * cycles);
    double c = c1, s = s1;
    for (int order = 1; order <= highest; ++order) {
      if (order > 1) {
        const double next = c * c1 - s * s1;
        s = s * c1 + c * s1;
        c = next;
      }
      const int column = columnOf[static_cast<std::size_t>(order)];
      if (column < 0) continue;
      fit.columns[static_cast<std::size_t>(column)][k] = c;
      fit.columns[static_cast<std::size_t>(column) + 1][k] = s;
    }
  }
  std::tie(fit.coefficients, fit.kept) = LeastSquares(fit.columns, x);
  fit.residual.assign(x.begin(), x.end());
  for (std::size_t i = 0; i < fit.columns.size(); ++i) {
    const double a = fit.coefficients[i];
    if (a == 0) continue;
    const double* column = fit.columns[i].data();
    for (std::size_t k = 0; k < n; ++k) fit.residual[k] -= a * column[k];
  }
  for (const double r : fit.residual) fit.sumOfSquares += r * r;
  return fit;
}

// The Gauss-Newton step of the frequency: the model's columns and its derivative by the
// frequency, solved together against the residual.
double FrequencyStep(const LinearFit& fit, const Model& model) {
  const std::size_t n = fit.residual.size();
  const double middle = (static_cast<double>(n) - 1) / 2;
  std::vector<double> derivative(n, 0);
  for (std::size_t i = 0; i < model.tones.size(); ++i) {
    const double a = fit.coefficients[1 + 2 * i], b = fit.coefficients[2 + 2 * i];
    const double order = model.tones[i].orders.front();
    const double* c = fit.columns[1 + 2 * i].data();
    const double* s = fit.columns[2 + 2 * i].data();
    for (std::size_t k = 0; k < n; ++k) {
      const double t = 2 * std::numbers::pi * order * (static_cast<double>(k) - middle);
      derivative[k] += t * (b * c[k] - a * s[k]);
    }
  }
  std::vector<std::vector<double>> columns = fit.columns;
  columns.push_back(std::move(derivative));
  return LeastSquares(columns, fit.residual).first.back();
}

bool Inside(double f, std::size_t n) {
  const auto bins = static_cast<double>(n);
  return f * bins >= kFewestBinsApart && (0.5 - f) * bins >= kFewestBinsApart / 2;
}

// Gauss-Newton on the frequency, the other coefficients solved exactly at each step; a step that
// does not lower the residual is halved.
std::optional<LinearFit> Converge(std::span<const double> x, double f, const Model& model) {
  const std::size_t n = x.size();
  LinearFit fit = FitAt(x, f, model);
  for (int iteration = 0; iteration < kMostIterations; ++iteration) {
    double step = FrequencyStep(fit, model);
    if (!std::isfinite(step)) return std::nullopt;
    bool better = false;
    LinearFit next;
    for (int halving = 0; halving < 20 && !better; ++halving, step /= 2) {
      if (!Inside(fit.f + step, n)) continue;
      next = FitAt(x, fit.f + step, model);
      better = next.sumOfSquares <= fit.sumOfSquares;
    }
    if (!better) break;
    fit = std::move(next);
    if (std::fabs(step) * static_cast<double>(n) < 1e-10) break;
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
  // The fundamental alone first, so that the harmonics' places are known; then its frequency
  // with the harmonics, as many as fit below Nyquist (a square of a few periods has many that
  // would pull a fit of ten), within a bound on the work; then the figures' orders at it.
  const Model alone = ModelAt(cyclesPerSample, n, 1);
  const auto first = Converge(samples, cyclesPerSample, alone);
  if (!first) return std::nullopt;
  const int belowNyquist = static_cast<int>(0.5 / first->f);
  const int affordable = static_cast<int>(std::sqrt(kMostWork / static_cast<double>(n)) / 2);
  const int frequencyOrders = std::max(highestOrder, std::min(belowNyquist, affordable));
  const Model model = ModelAt(first->f, n, highestOrder);
  const std::size_t parameters = 2 + 2 * model.tones.size();
  if (n <= parameters + 1) return std::nullopt;
  std::optional<LinearFit> fit;
  if (frequencyOrders == highestOrder) {
    fit = Converge(samples, first->f, model);
  } else {
    const Model wide = ModelAt(first->f, n, frequencyOrders);
    const auto found = Converge(samples, first->f, wide);
    if (found) fit = FitAt(samples, found->f, model);
  }
  if (!fit) return std::nullopt;
  // Noise and distortion: the record less its offset and fundamental.
  std::vector<double> rest(samples.begin(), samples.end());
  for (std::size_t i = 0; i < 3; ++i) {
    const double a = fit->coefficients[i];
    for (std::size_t k = 0; k < n; ++k) rest[k] -= a * fit->columns[i][k];
  }
  double restSquares = 0;
  for (const double r : rest) restSquares += r * r;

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
