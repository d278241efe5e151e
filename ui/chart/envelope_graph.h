// A chart trace drawn as the envelope of its samples: each pixel column shows the minimum to the
// maximum of the samples it covers.
#pragma once

#include <qcustomplot.h>

namespace ui {

// QCustomPlot's own adaptive sampling leaves a flat stretch or a slow ramp of a long record with
// gaps (a constant trace shrinks to a dot), so this graph reduces its points itself. With fewer
// than two samples a column the samples are drawn as they are.
class EnvelopeGraph : public QCPGraph {
  Q_OBJECT

 public:
  EnvelopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

  // The points the line runs through for the data from begin to end: per pixel column the first
  // sample, the extremes and the last sample, so the line joins the columns as the samples do.
  static void Envelope(const QCPAxis& keyAxis, QCPGraphDataContainer::const_iterator begin,
                       QCPGraphDataContainer::const_iterator end, QVector<QCPGraphData>& points);

 protected:
  void getOptimizedLineData(QVector<QCPGraphData>* lineData,
                            const QCPGraphDataContainer::const_iterator& begin,
                            const QCPGraphDataContainer::const_iterator& end) const override;
};

}  // namespace ui
