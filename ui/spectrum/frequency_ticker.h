// The frequency axis's tick labels with an SI prefix ("20 Hz", "500 kHz", "5 MHz") instead of
// powers of ten, on a linear axis or a logarithmic one; bins are numbered plainly.
#pragma once

#include <qcustomplot.h>

#include <QString>

namespace ui {

// A tick at `value` on an axis whose ticks stand `step` apart, with as many decimals as the step
// needs in the tick's own prefix (two more for steps such as 2.5) and no trailing zeros; `unit`
// "Hz" takes k, M and G (never milli: half a hertz reads "0.5 Hz"), an empty unit no prefix.
QString FrequencyTickLabel(double value, double step, const QString& unit);

// Labels each tick by the distance to its nearest neighbour, so that the logarithmic axis's
// uneven ticks get the decimals they need too.
QVector<QString> FrequencyTickLabels(const QVector<double>& ticks, const QString& unit);

// A QCustomPlot ticker (linear or logarithmic) whose labels are FrequencyTickLabels.
template <class Ticker>
class PrefixedTicker : public Ticker {
 public:
  // "Hz", or empty for bins.
  void SetUnit(const QString& unit) { unit_ = unit; }

 protected:
  QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale&, QChar,
                                     int) override {
    return FrequencyTickLabels(ticks, unit_);
  }

 private:
  QString unit_ = QStringLiteral("Hz");
};

using FrequencyTicker = PrefixedTicker<QCPAxisTicker>;
using LogFrequencyTicker = PrefixedTicker<QCPAxisTickerLog>;

}  // namespace ui
