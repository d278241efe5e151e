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
// The harmonics fitted with the frequency in a record of few periods: as many as keep N times
// the parameters squared below this, and at least the figures' ten orders. A step's passes over
// the record cost N times the parameters (the columns' products with each other come in closed
// form, Basis::Gram), so that of a long record costs a few dozen multiply-adds a sample.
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

// The sum over the record's times t (from its middle: -(N-1)/2 .. (N-1)/2) of cos(2 pi c t),
// the Dirichlet kernel sin(pi N c) / sin(pi c); the sum of sin(2 pi c t) is 0, the times being
// symmetric. With N even the times lie half-way between whole numbers, so a whole cycle more
// turns the sum's sign.
double CosineSum(double cycles, std::size_t n) {
  const double whole = std::round(cycles);
  const double r = cycles - whole;
  const double sum = r == 0 ? static_cast<double>(n)
                            : std::sin(std::numbers::pi * static_cast<double>(n) * r) /
                                  std::sin(std::numbers::pi * r);
  return n % 2 == 0 && std::fmod(whole, 2) != 0 ? -sum : sum;
}

// The model's basis at a frequency: 1, then the cosine and sine of each sine of the model. Time
// runs from the record's middle, so that the frequency's derivative is as independent of the
// other columns as it can be. Its rows are made one sample at a time (Rows), never stored: a
// record's columns would not fit the caches. The columns' products with each other do not
// depend on the record: Gram gives them in closed form, so a pass over the record costs its
// products with the columns alone.
class Basis {
 public:
  Basis(double f, const Model& model, std::size_t n)
      : f_(f), n_(n), middle_((static_cast<double>(n) - 1) / 2) {
    for (const FittedTone& tone : model.tones) highest_ = std::max(highest_, tone.orders.front());
    columnOf_.assign(static_cast<std::size_t>(highest_) + 1, -1);
    orders_.push_back(0);  // the offset: a cosine of no frequency
    for (std::size_t i = 0; i < model.tones.size(); ++i) {
      columnOf_[static_cast<std::size_t>(model.tones[i].orders.front())] =
          static_cast<int>(1 + 2 * i);
      orders_.push_back(model.tones[i].orders.front());
    }
    size_ = 1 + 2 * model.tones.size();
  }
  std::size_t Size() const { return size_; }
  double F() const { return f_; }
  double Time(std::size_t k) const { return static_cast<double>(k) - middle_; }
  // The row from the fundamental's cosine and sine at its sample: the harmonics' by turning them
  // on, order by order.
  void Fill(double c1, double s1, double* row) const {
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
  // The sum over the record of each two columns' product, into the first Size() rows and columns
  // of `g` (`stride` a row): cos a cos b = (cos (a-b) + cos (a+b)) / 2, sin a sin b = (cos (a-b)
  // - cos (a+b)) / 2, and cos a sin b sums to 0.
  void Gram(double* g, std::size_t stride) const {
    for (std::size_t i = 0; i < size_; ++i) {
      for (std::size_t j = 0; j <= i; ++j) {
        double sum = 0;
        const bool sineI = i > 0 && i % 2 == 0, sineJ = j > 0 && j % 2 == 0;
        if (sineI == sineJ) {
          const int a = orders_[(i + 1) / 2], b = orders_[(j + 1) / 2];
          const double difference = CosineSum((a - b) * f_, n_),
                       total = CosineSum((a + b) * f_, n_);
          sum = (difference + (sineI ? -total : total)) / 2;
        }
        g[i * stride + j] = g[j * stride + i] = sum;
      }
    }
  }

 private:
  double f_;
  std::size_t n_;
  double middle_;
  int highest_ = 1;
  std::vector<int> columnOf_;
  std::vector<int> orders_;  // of each cosine and sine pair, the offset's first
  std::size_t size_ = 1;
};

// A basis' rows, one after another from sample 0. The fundamental's cosine and sine are turned
// on by one rotation a sample (a sine and a cosine for every row would cost more than the rest
// of it) and made afresh every kFreshRows samples, before rounding has added up to anything
// the fit would see.
class Rows {
 public:
  explicit Rows(const Basis& basis)
      : basis_(basis),
        turnC_(std::cos(2 * std::numbers::pi * basis.F())),
        turnS_(std::sin(2 * std::numbers::pi * basis.F())) {}
  void Next(double* row) {
    if (k_ % kFreshRows == 0) {
      double cycles = basis_.F() * basis_.Time(k_);
      cycles -= std::round(cycles);
      c1_ = std::cos(2 * std::numbers::pi * cycles);
      s1_ = std::sin(2 * std::numbers::pi * cycles);
    }
    basis_.Fill(c1_, s1_, row);
    const double c = c1_ * turnC_ - s1_ * turnS_;
    s1_ = s1_ * turnC_ + c1_ * turnS_;
    c1_ = c;
    ++k_;
  }

 private:
  static constexpr std::size_t kFreshRows = 1024;
  const Basis& basis_;
  double turnC_, turnS_;
  double c1_ = 1, s1_ = 0;
  std::size_t k_ = 0;
};

double ModelValue(const std::vector<double>& coefficients, const double* row) {
  double model = 0;
  for (std::size_t i = 0; i < coefficients.size(); ++i) model += coefficients[i] * row[i];
  return model;
}

// The model's coefficients at `f` and the sum of its residual's squares.
struct LinearFit {
  double f = 0;
  std::vector<double> coefficients;  // 1, then cos and sin of each sine
  double sumOfSquares = 0;
  std::size_t kept = 0;
};

LinearFit FitAt(std::span<const double> x, double f, const Model& model) {
  const std::size_t n = x.size();
  const Basis basis(f, model, n);
  const std::size_t p = basis.Size();
  std::vector<double> g(p * p, 0), v(p, 0), row(p);
  basis.Gram(g.data(), p);
  Rows rows(basis);
  for (std::size_t k = 0; k < n; ++k) {
    rows.Next(row.data());
    for (std::size_t i = 0; i < p; ++i) v[i] += row[i] * x[k];
  }
  LinearFit fit;
  fit.f = f;
  std::tie(fit.coefficients, fit.kept) = Solve(std::move(g), std::move(v));
  // The residual from the samples, not from the sums above: a fit down to a 24-bit record's noise
  // leaves a residual far below the record's own squares.
  Rows again(basis);
  for (std::size_t k = 0; k < n; ++k) {
    again.Next(row.data());
    const double residual = x[k] - ModelValue(fit.coefficients, row.data());
    fit.sumOfSquares += residual * residual;
  }
  return fit;
}

// The Gauss-Newton step of the frequency: the model's columns and its derivative by the
// frequency, solved together against the residual.
double FrequencyStep(std::span<const double> x, const LinearFit& fit, const Model& model) {
  const std::size_t n = x.size();
  const Basis basis(fit.f, model, n);
  const std::size_t q = basis.Size(), p = q + 1;
  std::vector<double> g(p * p, 0), v(p, 0), row(p);
  basis.Gram(g.data(), p);
  Rows rows(basis);
  double* derivativeRow = g.data() + q * p;
  for (std::size_t k = 0; k < n; ++k) {
    rows.Next(row.data());
    const double residual = x[k] - ModelValue(fit.coefficients, row.data());
    const double t = 2 * std::numbers::pi * basis.Time(k);
    double derivative = 0;
    for (std::size_t i = 0; i < model.tones.size(); ++i) {
      const double a = fit.coefficients[1 + 2 * i], b = fit.coefficients[2 + 2 * i];
      derivative += model.tones[i].orders.front() * t * (b * row[1 + 2 * i] - a * row[2 + 2 * i]);
    }
    for (std::size_t i = 0; i < q; ++i) {
      derivativeRow[i] += derivative * row[i];
      v[i] += row[i] * residual;
    }
    derivativeRow[q] += derivative * derivative;
    v[q] += derivative * residual;
  }
  for (std::size_t i = 0; i < q; ++i) g[i * p + q] = derivativeRow[i];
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
    double step = FrequencyStep(x, fit, model);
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
  const std::size_t padded = 4 * n;
  double tone = 0;
  analyzer.PaddedPower(samples, mean, padded, [&](std::span<const float> p) {
    // From half a bin of the record (2 of the padded spectrum's) up.
    std::size_t highest = 2;
    for (std::size_t k = 2; k + 1 < p.size(); ++k) {
      if (p[k] > p[highest]) highest = k;
    }
    double offset = 0;
    if (highest > 0 && highest + 1 < p.size()) {
      const double below = p[highest - 1], at = p[highest], above = p[highest + 1];
      const double curvature = below - 2 * at + above;
      if (curvature < 0) offset = 0.5 * (below - above) / curvature;
    }
    tone = (static_cast<double>(highest) + std::clamp(offset, -0.5, 0.5)) /
           static_cast<double>(padded);
  });
  return tone;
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
  // The residual, and noise and distortion: the record less its offset and fundamental.
  ToneFit result;
  result.residual.resize(n);
  const Basis basis(fit->f, model, n);
  Rows rows(basis);
  std::vector<double> row(basis.Size());
  double restSquares = 0;
  for (std::size_t k = 0; k < n; ++k) {
    rows.Next(row.data());
    result.residual[k] = samples[k] - ModelValue(fit->coefficients, row.data());
    double rest = samples[k];
    for (std::size_t i = 0; i < 3; ++i) rest -= fit->coefficients[i] * row[i];
    restSquares += rest * rest;
  }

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
  result.noiseAndDistortionMeanSquare = restSquares / (static_cast<double>(n) - 4);
  return result;
}

}  // namespace spectrum
