#include "ui/chart/chart_traces.h"

#include "acquisition/sample_chart.h"
#include "ui/chart/bgr_colour.h"
#include "ui/chart/scope_chart.h"

namespace ui {
namespace {

template <typename Value>
ImageTrace TraceOf(const QString& name, const QPen& pen, const std::vector<Value>& values,
                   double step = 1, double scale = 1) {
  QVector<QCPGraphData> points(static_cast<qsizetype>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    points[static_cast<qsizetype>(i)] = {static_cast<double>(i) * step,
                                         static_cast<double>(values[i]) * scale};
  }
  auto data = QSharedPointer<QCPGraphDataContainer>::create();
  data->set(points, true);
  return {name, data, pen};
}

// The average and the math trace change every few records but keep their length: their points
// are rewritten in place (the keys stay), not made anew, which for a full-length record took
// a millisecond a trace.
void Refill(std::vector<ImageTrace>& traces, std::size_t at, const QString& name, const QPen& pen,
            const std::vector<double>& values) {
  if (traces.size() <= at) traces.resize(at + 1);
  ImageTrace& trace = traces[at];
  if (!trace.data || static_cast<std::size_t>(trace.data->size()) != values.size()) {
    trace = TraceOf(name, pen, values);
    return;
  }
  trace.name = name;
  trace.pen = pen;
  auto point = trace.data->begin();
  for (const double value : values) (point++)->value = value;
}

}  // namespace

const std::array<QColor, traces::ReferenceTraces::kMost> ChartTraces::kReferenceColours{
    QColor(255, 190, 120), QColor(150, 220, 150), QColor(200, 170, 240), QColor(140, 215, 230)};
const QColor ChartTraces::kMathColour(190, 0, 190);
const std::array<QColor, 2> ChartTraces::kInputColours{FromBgr(acquisition::clRed),
                                                       FromBgr(acquisition::clBlue)};

ChartTraces::ChartTraces(ScopeChart& chart) : chart_(chart) {
  // References behind the live traces: a layer of their own below the graphs' one; the average
  // and the math trace over them.
  chart_.addLayer(QStringLiteral("wzorce"), chart_.layer(QStringLiteral("main")),
                  QCustomPlot::limBelow);
  behind_ = new TraceImage(&chart_, chart_.layer(QStringLiteral("wzorce")));  // the chart owns it
  over_ = new TraceImage(&chart_, chart_.layer(QStringLiteral("main")));
}

void ChartTraces::ShowAverage(const std::array<std::vector<double>, 2>* average, bool inPlace) {
  const bool shown = average && !(*average)[0].empty();
  for (int c = 0; c < 2; ++c) chart_.Series(c)->setVisible(!shown || !inPlace);
  if (!shown) {
    average_.clear();
    ShowOver();
    return;
  }
  for (std::size_t c = 0; c < 2; ++c) {
    // Beside the live traces: darker, over them. One pixel wide, as a wider pen strokes a long
    // polyline as a path, far slower.
    const QColor live = kInputColours[c];
    Refill(average_, c, c == 0 ? QStringLiteral("srednia INP1") : QStringLiteral("srednia INP2"),
           QPen(inPlace ? live : live.darker(250), 0), (*average)[c]);
  }
  ShowOver();
}

void ChartTraces::ShowMath(const std::vector<double>* values) {
  if (values) {
    Refill(math_, 0, QStringLiteral("Matematyka"), QPen(kMathColour, 0), *values);
  } else {
    math_.clear();
  }
  ShowOver();
}

void ChartTraces::ShowOver() {
  std::vector<ImageTrace> traces = average_;
  traces.insert(traces.end(), math_.begin(), math_.end());
  over_->SetTraces(std::move(traces));
  chart_.replot(QCustomPlot::rpQueuedReplot);
}

void ChartTraces::ShowReferences(const std::vector<traces::ReferenceTrace>& references,
                                 double recordRateHz, const formats::ChannelUnits& now) {
  std::vector<ImageTrace> traces;
  for (std::size_t r = 0; r < references.size(); ++r) {
    const traces::ReferenceTrace& reference = references[r];
    if (!reference.shown) continue;
    for (std::size_t c = 0; c < 2; ++c) {
      const auto& unit = reference.units[c];
      const auto& present = now[c];
      const double scale = unit.volts() && present.volts() ? unit.perCount / present.perCount : 1.0;
      const double step = traces::PositionOnRecord(reference, 1, recordRateHz);
      // INP2 a shade lighter: a dashed pen would take the painter off its fast polyline path.
      const QColor colour = c == 0 ? kReferenceColours[r] : kReferenceColours[r].lighter(115);
      traces.push_back(TraceOf(
          QString::fromStdString(reference.name) + (c == 0 ? " INP1" : " INP2"), QPen(colour, 0),
          c == 0 ? reference.data.inp1 : reference.data.inp2, step, scale));
    }
  }
  behind_->SetTraces(std::move(traces));
  chart_.replot(QCustomPlot::rpQueuedReplot);
}

const ImageTrace* ChartTraces::Find(const QString& name) const {
  const ImageTrace* trace = over_->Find(name);
  return trace ? trace : behind_->Find(name);
}

}  // namespace ui
