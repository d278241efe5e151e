// Traces drawn once into an image of the chart's axis rect and that image put on the chart at
// each replot, until the traces or the axes change. The loop replots the chart for every record;
// traces that change at most a few times a second (references, the average, the math trace)
// then cost one image copy per replot instead of a polyline per trace.
#pragma once

#include <qcustomplot.h>

#include <vector>

namespace ui {

struct ImageTrace {
  QString name;
  QSharedPointer<QCPGraphDataContainer> data;
  QPen pen;
};

class TraceImage : public QCPLayerable {
  Q_OBJECT

 public:
  TraceImage(QCustomPlot* plot, QCPLayer* layer);

  void SetTraces(std::vector<ImageTrace> traces);
  const std::vector<ImageTrace>& Traces() const { return traces_; }
  // The trace named so, when it is drawn.
  const ImageTrace* Find(const QString& name) const;

 protected:
  QRect clipRect() const override;
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  void draw(QCPPainter* painter) override;

 private:
  struct Key {
    QCPRange keys, values;
    QRect area;
    int revision = -1;
    bool operator==(const Key&) const = default;
  };
  void Render(const QRect& area);

  std::vector<ImageTrace> traces_;
  int revision_ = 0;
  Key drawn_;
  QImage image_;
};

}  // namespace ui
