// The spectra's peaks on the plot: a small triangle in the trace's colour standing on each peak,
// and its label beside it where there is room. Labels are placed when the plot is drawn, so they
// follow a zoom or a drag: the fundamentals first, then the peaks highest first, each above its
// marker (moved in from the plot's sides) or, where that would run over another label, a marker,
// the legend or the plot's edge, to its side; a label with no room is left out and its marker
// stays.
#pragma once

#include <qcustomplot.h>

#include <QColor>
#include <vector>

#include "ui/spectrum/spectrum_marker.h"

namespace ui {

class PeakMarkersItem : public QCPAbstractItem {
  Q_OBJECT

 public:
  struct Marker {
    double key = 0;  // on the frequency axis (Hz, or bins)
    double value = 0;
    int rank = 0;
    QString label;
    QColor colour;
  };

  explicit PeakMarkersItem(QCustomPlot* plot);

  void SetMarkers(std::vector<Marker> markers);
  const std::vector<Marker>& Markers() const { return markers_; }
  // Where the last drawing put the labels, in the plot's pixels: one per label drawn.
  const std::vector<QRectF>& LabelRects() const { return labelRects_; }

  double selectTest(const QPointF& pos, bool onlySelectable,
                    QVariant* details = nullptr) const override;

  static constexpr int kMarkerSize = 7;

 protected:
  void draw(QCPPainter* painter) override;

 private:
  std::vector<Marker> markers_;  // ordered by rank
  std::vector<QRectF> labelRects_;
};

}  // namespace ui
