/*
 * Writes axis ticks as short labels with an SI prefix. FrequencyTickLabels finds each tick's
 * distance to its nearer neighbour, and FrequencyTickLabel uses that step both to round the value
 * and to choose its decimals.
 */
#include "ui/spectrum/frequency_ticker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

QString FrequencyTickLabel(double value, double step, const QString& unit) {
  step = std::fabs(step);
  // The negated test catches NaN as well as zero. A lone tick at 500 gets a step of 0.5; the floor
  // of 1e-9 keeps the logarithm finite at 0.
  if (!(step > 0) || !std::isfinite(step)) step = std::max(std::fabs(value) * 1e-3, 1e-9);
  // Rounded to the digits shown before the prefix is chosen: 999.9999 Hz is "1 kHz".
  const double resolution = std::pow(10.0, std::floor(std::log10(step)) - 2);
  // A step of 200 gives a resolution of 1.
  double tick = std::round(value / resolution) * resolution;
  if (std::fabs(tick) < step * 1e-6) tick = 0;
  static constexpr struct {
    double scale;
    const char* prefix;
  } kPrefixes[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}, {1, ""}};
  double scale = 1;
  const char* prefix = "";
  if (!unit.isEmpty()) {
    // Largest scale first, so the first match is the right one; ticks under 1, zero included, keep
    // no prefix.
    for (const auto& p : kPrefixes) {
      if (std::fabs(tick) >= p.scale) {
        scale = p.scale;
        prefix = p.prefix;
        break;
      }
    }
  }
  // The step's decimals in the prefix's unit and two more (steps of 2.5 and 0.25), the trailing
  // zeros dropped.
  const int decimals =
      std::clamp(static_cast<int>(std::ceil(-std::log10(step / scale) - 1e-9)), 0, 10) + 2;
  // For 1250000 with a step of 250000 the scaled step is 0.25, which gives 1 + 2 decimals:
  // "1.250", then "1.25 MHz". The 1e-9 keeps rounding error in the logarithm from adding a decimal
  // at exact powers of ten.
  QString number = QString::number(tick / scale, 'f', decimals);
  if (number.contains(QLatin1Char('.'))) {
    while (number.endsWith(QLatin1Char('0'))) number.chop(1);
    if (number.endsWith(QLatin1Char('.'))) number.chop(1);
  }
  if (number == QLatin1String("-0")) number = QStringLiteral("0");
  if (unit.isEmpty()) return number;
  return number + QLatin1Char(' ') + QLatin1String(prefix) + unit;
}

QVector<QString> FrequencyTickLabels(const QVector<double>& ticks, const QString& unit) {
  QVector<QString> labels;
  labels.reserve(ticks.size());
  for (qsizetype i = 0; i < ticks.size(); ++i) {
    // Stays infinite for a lone tick, which is then passed as 0 to get the fallback step. Among
    // 100, 200 and 500 the middle tick gets 100.
    double step = std::numeric_limits<double>::infinity();
    if (i > 0) step = std::min(step, std::fabs(ticks[i] - ticks[i - 1]));
    if (i + 1 < ticks.size()) step = std::min(step, std::fabs(ticks[i + 1] - ticks[i]));
    labels.push_back(FrequencyTickLabel(ticks[i], std::isfinite(step) ? step : 0, unit));
  }
  return labels;
}

}  // namespace ui
