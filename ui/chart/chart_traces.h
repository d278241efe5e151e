// The traces on Chart1 that are not the live inputs: the average of records (in place of the
// live traces or beside them), the math trace in a colour of its own, and the reference traces
// behind everything in pale colours. The chart's value axis is in counts: each trace is drawn
// in the counts of the record on the chart. They are drawn through TraceImage, so a replot for
// a record that leaves them as they were costs one image copy.
#pragma once

#include <QColor>
#include <array>
#include <vector>

#include "formats/record_data.h"
#include "traces/reference_traces.h"
#include "ui/chart/trace_image.h"

namespace ui {

class ScopeChart;

class ChartTraces {
 public:
  static const std::array<QColor, traces::ReferenceTraces::kMost> kReferenceColours;
  static const QColor kMathColour;
  // The live traces' colours, INP1 red and INP2 blue, which every view of a channel keeps.
  static const std::array<QColor, 2> kInputColours;

  explicit ChartTraces(ScopeChart& chart);

  // Each channel's average in counts (nothing: none); in place of the live traces, which then
  // hide, or beside them in darker colours. Named "srednia INP1" and "srednia INP2".
  void ShowAverage(const std::array<std::vector<double>, 2>* average, bool inPlace);
  // The math trace in the chart's counts (nothing: none), named "Matematyka".
  void ShowMath(const std::vector<double>* values);
  // Each shown reference at its own times on a record taken at `recordRateHz`, its values in
  // the counts of the channels' present units `now` when both are volts; named after the
  // reference and the channel ("Wzorzec 1 INP1").
  void ShowReferences(const std::vector<traces::ReferenceTrace>& references, double recordRateHz,
                      const formats::ChannelUnits& now);

  // A trace drawn now, by its name.
  const ImageTrace* Find(const QString& name) const;

 private:
  void ShowOver();

  ScopeChart& chart_;
  TraceImage* behind_;
  TraceImage* over_;
  std::vector<ImageTrace> average_;
  std::vector<ImageTrace> math_;
};

}  // namespace ui
