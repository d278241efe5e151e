/*
 * Draws the computed and stored traces that share the chart with the live inputs. The constructor
 * makes a fixed set of hidden graphs, which the chart owns, and keeps plain pointers to them. The
 * Show methods then fill and show those graphs or empty and hide them, and do not add or remove
 * graphs, so a pointer from the getters stays the same between calls. Each Show call ends in a
 * queued replot, so several calls in a row can share one redraw.
 */
#include "ui/chart_traces.h"

#include "ui/envelope_graph.h"
#include "ui/scope_chart.h"

namespace ui {
namespace {

// The graph starts hidden because it has no data yet; SetValues makes it visible once it is
// filled.
QCPGraph* MakeGraph(ScopeChart& chart, const QPen& pen, QCPLayer* layer) {
  auto* graph = new EnvelopeGraph(chart.xAxis, chart.yAxis);  // the chart owns it
  graph->setPen(pen);
  graph->setAntialiased(false);
  graph->setLayer(layer);
  graph->setVisible(false);
  return graph;
}

// Places value i at key i * step and height value * scale: values 10 and 20 with step 2 and scale
// 0.5 become the points (0, 5) and (2, 10). An empty vector gives a visible graph without points.
template <typename Value>
void SetValues(QCPGraph* graph, const std::vector<Value>& values, double step = 1,
               double scale = 1) {
  QVector<QCPGraphData> points(static_cast<qsizetype>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    points[static_cast<qsizetype>(i)] = {static_cast<double>(i) * step,
                                         static_cast<double>(values[i]) * scale};
  }
  // The true tells QCustomPlot that the keys are already sorted, so it skips its own sort. That
  // holds as long as step is not negative.
  graph->data()->set(points, true);
  graph->setVisible(true);
}

}  // namespace

const std::array<QColor, traces::ReferenceTraces::kMost> ChartTraces::kReferenceColours{
    QColor(255, 190, 120), QColor(150, 220, 150), QColor(200, 170, 240), QColor(140, 215, 230)};
const QColor ChartTraces::kMathColour(190, 0, 190);

ChartTraces::ChartTraces(ScopeChart& chart) : chart_(chart) {
  // References behind the live traces: a layer of their own below the graphs' one.
  chart_.addLayer(QStringLiteral("wzorce"), chart_.layer(QStringLiteral("main")),
                  QCustomPlot::limBelow);
  QCPLayer* behind = chart_.layer(QStringLiteral("wzorce"));
  QCPLayer* main = chart_.layer(QStringLiteral("main"));
  for (std::size_t r = 0; r < references_.size(); ++r) {
    // Pen width 0 is Qt's cosmetic pen, one pixel wide at any scale. Both channels of a reference
    // share a colour, and the dashed line marks the second.
    references_[r][0] = MakeGraph(chart_, QPen(kReferenceColours[r], 0), behind);
    references_[r][1] = MakeGraph(chart_, QPen(kReferenceColours[r], 0, Qt::DashLine), behind);
  }
  average_[0] = MakeGraph(chart_, QPen(QColor(255, 0, 0), 0), main);
  average_[0]->setName(QStringLiteral("srednia INP1"));
  average_[1] = MakeGraph(chart_, QPen(QColor(0, 0, 255), 0), main);
  average_[1]->setName(QStringLiteral("srednia INP2"));
  math_ = MakeGraph(chart_, QPen(kMathColour, 0), main);
  math_->setName(QStringLiteral("Matematyka"));
}

void ChartTraces::ShowAverage(const std::array<std::vector<double>, 2>* average, bool inPlace) {
  // The first channel alone decides whether there is an average, so the caller must fill both
  // channels or neither.
  const bool shown = average && !(*average)[0].empty();
  for (int c = 0; c < 2; ++c) {
    // Live traces hide just while an average replaces them; a call with nothing to show brings
    // them back.
    chart_.Series(c)->setVisible(!shown || !inPlace);
    QCPGraph* graph = average_[std::size_t(c)];
    if (!shown) {
      graph->setVisible(false);
      graph->data()->clear();
      continue;
    }
    // Beside the live traces: darker, and drawn over them.
    const QColor live = c == 0 ? QColor(255, 0, 0) : QColor(0, 0, 255);
    // darker(200) halves the brightness, so the red 255 drops to about 127, and the width of 2
    // keeps the average visible over the live trace.
    graph->setPen(QPen(inPlace ? live : live.darker(200), inPlace ? 0 : 2));
    SetValues(graph, (*average)[std::size_t(c)]);
  }
  chart_.replot(QCustomPlot::rpQueuedReplot);
}

void ChartTraces::ShowMath(const std::vector<double>* values) {
  if (values) {
    SetValues(math_, *values);
  } else {
    math_->setVisible(false);
    math_->data()->clear();
  }
  chart_.replot(QCustomPlot::rpQueuedReplot);
}

void ChartTraces::ShowReferences(const std::vector<traces::ReferenceTrace>& references,
                                 double recordRateHz, const formats::ChannelUnits& now) {
  for (std::size_t r = 0; r < references_.size(); ++r) {
    // Walks the graph slots rather than the list, so slots past the end of a shortened list are
    // emptied, and references beyond the last slot are not drawn.
    const traces::ReferenceTrace* reference = r < references.size() ? &references[r] : nullptr;
    for (int c = 0; c < 2; ++c) {
      QCPGraph* graph = references_[r][std::size_t(c)];
      if (!reference || !reference->shown) {
        graph->setVisible(false);
        graph->data()->clear();
        // A reference that is merely hidden keeps its name on the graph; a slot without a
        // reference loses it.
        graph->setName(reference
                           ? QString::fromStdString(reference->name) + (c == 0 ? " INP1" : " INP2")
                           : QString());
        continue;
      }
      const auto& unit = reference->units[std::size_t(c)];
      const auto& present = now[std::size_t(c)];
      // Converts the reference's counts into present counts of equal voltage. With 0.02 V per
      // count then and 0.01 V now the scale is 2, so a stored 50 (1 V) is drawn at 100. Without
      // volts on both sides the counts stay as they are.
      const double scale = unit.volts() && present.volts() ? unit.perCount / present.perCount : 1.0;
      // The position of sample 1 serves as the spacing for the whole trace: sample i is drawn at i
      // times this step.
      const double step = traces::PositionOnRecord(*reference, 1, recordRateHz);
      SetValues(graph, c == 0 ? reference->data.inp1 : reference->data.inp2, step, scale);
      graph->setName(QString::fromStdString(reference->name) + (c == 0 ? " INP1" : " INP2"));
    }
  }
  chart_.replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace ui
