// The frequency axis's tick labels: a number and an SI prefix, on linear and logarithmic axes
// spanning hertz to tens of megahertz.
#include <gtest/gtest.h>

#include <qcustomplot.h>
#include <QRegularExpression>
#include <cmath>

#include "ui/spectrum/frequency_ticker.h"

namespace {

struct LabelCase {
  double value;
  double step;
  const char* label;
};

TEST(SpectrumTickLabels, CarryThePrefixOfTheirOwnMagnitude) {
  const LabelCase cases[] = {
      {0, 5, "0 Hz"},
      {20, 10, "20 Hz"},
      {750, 250, "750 Hz"},
      {0.5, 0.1, "0.5 Hz"},  // no milli: half a hertz
      {2500, 500, "2.5 kHz"},
      {500e3, 100e3, "500 kHz"},
      {300000.00000000006, 1e5, "300 kHz"},  // 0.1 + 0.2 of a step
      {999.9999999, 100, "1 kHz"},           // rounded before the prefix is chosen
      {1.2e6, 0.2e6, "1.2 MHz"},
      {1.25e6, 0.25e6, "1.25 MHz"},
      {5e6, 1e6, "5 MHz"},
      {25e6, 5e6, "25 MHz"},
      {1000002, 2, "1.000002 MHz"},  // zoomed in: the step's digits stay
      {-200e3, 100e3, "-200 kHz"},
      {2e9, 1e9, "2 GHz"},
  };
  for (const LabelCase& c : cases) {
    EXPECT_EQ(ui::FrequencyTickLabel(c.value, c.step, "Hz"), c.label)
        << c.value << " step " << c.step;
  }
  // Bins are numbered plainly.
  EXPECT_EQ(ui::FrequencyTickLabel(2048, 512, ""), "2048");
  EXPECT_EQ(ui::FrequencyTickLabel(12.5, 2.5, ""), "12.5");
}

// The number a label reads back to, in hertz.
double ReadBack(const QString& label) {
  static const QRegularExpression form(R"(^(-?[0-9]+(?:\.[0-9]+)?) ([kMG]?)Hz$)");
  const QRegularExpressionMatch match = form.match(label);
  if (!match.hasMatch()) {
    ADD_FAILURE() << "not a frequency: '" << label.toStdString() << "'";
    return qQNaN();
  }
  const QString prefix = match.captured(2);
  const double scale = prefix == "k" ? 1e3 : prefix == "M" ? 1e6 : prefix == "G" ? 1e9 : 1;
  return match.captured(1).toDouble() * scale;
}

struct AxisCase {
  double lower, upper;
  bool logarithmic;
};

// On a real axis: every tick's label reads back to the tick, in the prefix of its magnitude, and
// no two labels are alike.
TEST(SpectrumTickLabels, ReadBackToTheirTicksFromHertzToMegahertz) {
  const AxisCase cases[] = {{0, 500, false},    {0, 5e3, false},       {0, 25e3, false},
                            {0, 500e3, false},  {0, 25e6, false},      {1e6, 1e6 + 20, false},
                            {-120, 480, false}, {2.4e6, 2.6e6, false}, {1, 500, true},
                            {10, 25e6, true},   {300, 40e3, true}};
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.lower << " .. " << c.upper << (c.logarithmic ? " log" : ""));
    QCustomPlot plot;
    plot.resize(700, 300);
    if (c.logarithmic) {
      plot.xAxis->setScaleType(QCPAxis::stLogarithmic);
      plot.xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ui::LogFrequencyTicker));
    } else {
      plot.xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ui::FrequencyTicker));
    }
    plot.xAxis->setRange(c.lower, c.upper);
    plot.replot();
    const QVector<double> ticks = plot.xAxis->tickVector();
    const QVector<QString> labels = plot.xAxis->tickVectorLabels();
    ASSERT_GE(ticks.size(), 2);
    ASSERT_EQ(labels.size(), ticks.size());
    for (qsizetype i = 0; i < ticks.size(); ++i) {
      const double tick = ticks[i], magnitude = std::fabs(ticks[i]);
      EXPECT_NEAR(ReadBack(labels[i]), tick, 1e-9 * std::max(1.0, magnitude))
          << labels[i].toStdString();
      const char* prefix = magnitude >= 1e6 ? " MHz" : magnitude >= 1e3 ? " kHz" : " Hz";
      EXPECT_TRUE(labels[i].endsWith(prefix)) << labels[i].toStdString() << " for " << tick;
      if (i > 0) {
        EXPECT_NE(labels[i], labels[i - 1]);
      }
    }
  }
}

}  // namespace
