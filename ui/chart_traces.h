// The traces on Chart1 that are not the live inputs: the average of records (in place of the
// live traces or beside them), the math trace in a colour of its own, and the reference traces
// behind everything in pale colours. The chart's value axis is in counts: each trace is drawn
// in the counts of the record on the chart.
#pragma once

#include <QColor>
#include <array>
#include <vector>

#include "formats/record_data.h"
#include "traces/reference_traces.h"

class QCPGraph;

namespace ui {

class ScopeChart;

class ChartTraces {
 public:
  static const std::array<QColor, traces::ReferenceTraces::kMost> kReferenceColours;
  static const QColor kMathColour;

  explicit ChartTraces(ScopeChart& chart);

  // Each channel's average in counts (nothing: none); in place of the live traces, which then
  // hide, or beside them in darker colours.
  void ShowAverage(const std::array<std::vector<double>, 2>* average, bool inPlace);
  // The math trace in the chart's counts (nothing: none).
  void ShowMath(const std::vector<double>* values);
  // Each shown reference at its own times on a record taken at `recordRateHz`, its values in
  // the counts of the channels' present units `now` when both are volts.
  void ShowReferences(const std::vector<traces::ReferenceTrace>& references, double recordRateHz,
                      const formats::ChannelUnits& now);

  QCPGraph* AverageGraph(int channel) const { return average_.at(std::size_t(channel)); }
  QCPGraph* MathGraph() const { return math_; }
  QCPGraph* ReferenceGraph(std::size_t reference, int channel) const {
    return references_.at(reference).at(std::size_t(channel));
  }

 private:
  ScopeChart& chart_;
  std::array<QCPGraph*, 2> average_{};
  QCPGraph* math_ = nullptr;
  std::array<std::array<QCPGraph*, 2>, traces::ReferenceTraces::kMost> references_{};
};

}  // namespace ui
