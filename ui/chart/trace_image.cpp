/*
 * Keeps a set of traces as a ready image and copies it onto the chart at each replot. SetTraces
 * raises a revision number; draw compares it, the axis ranges and the plot area with those of the
 * last rendering and calls Render only when one differs. Render reduces each trace with
 * EnvelopeGraph::Envelope.
 */
#include "ui/chart/trace_image.h"

#include "ui/chart/envelope_graph.h"

namespace ui {

TraceImage::TraceImage(QCustomPlot* plot, QCPLayer* layer)
    : QCPLayerable(plot, QString(), nullptr) {
  setLayer(layer);
}

// Only this call marks the image stale: samples changed inside a shared container are not noticed,
// and no replot is requested here.
void TraceImage::SetTraces(std::vector<ImageTrace> traces) {
  traces_ = std::move(traces);
  ++revision_;
}

const ImageTrace* TraceImage::Find(const QString& name) const {
  for (const ImageTrace& trace : traces_) {
    if (trace.name == name) return &trace;
  }
  return nullptr;
}

QRect TraceImage::clipRect() const {
  return parentPlot()->axisRect()->rect();
}

void TraceImage::applyDefaultAntialiasingHint(QCPPainter* painter) const {
  painter->setAntialiasing(false);
}

void TraceImage::draw(QCPPainter* painter) {
  const QRect area = parentPlot()->axisRect()->rect();
  if (area.isEmpty() || traces_.empty()) return;
  const Key key{parentPlot()->xAxis->range(), parentPlot()->yAxis->range(), area, revision_};
  // drawn_ starts at revision -1 and revision_ at 0, so the first draw renders.
  if (!(key == drawn_)) {
    Render(area);
    drawn_ = key;
  }
  painter->drawImage(area.topLeft(), image_);
}

void TraceImage::Render(const QRect& area) {
  if (image_.size() != area.size()) {
    image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
  }
  image_.fill(Qt::transparent);
  QPainter painter(&image_);
  // coordToPixel gives widget pixels; the shift puts the area's corner, say (40, 20), at the
  // image's (0, 0).
  painter.translate(-area.topLeft());
  painter.setClipRect(area);
  const QCPAxis& x = *parentPlot()->xAxis;
  const QCPAxis& y = *parentPlot()->yAxis;
  QVector<QCPGraphData> envelope;
  QPolygonF line;
  for (const ImageTrace& trace : traces_) {
    if (!trace.data || trace.data->isEmpty()) continue;
    // The samples in view and one either side, so the line runs to the edges.
    auto begin = trace.data->findBegin(x.range().lower);
    auto end = trace.data->findEnd(x.range().upper);
    EnvelopeGraph::Envelope(x, begin, end, envelope);
    line.resize(envelope.size());
    for (qsizetype i = 0; i < envelope.size(); ++i) {
      line[i] = QPointF(x.coordToPixel(envelope[i].key), y.coordToPixel(envelope[i].value));
    }
    painter.setPen(trace.pen);
    painter.drawPolyline(line);
  }
}

}  // namespace ui
