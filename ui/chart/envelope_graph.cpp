#include "ui/chart/envelope_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {
namespace {

// The samples that fall in one pixel column.
struct Column {
  double pixel = 0;
  double firstKey = 0;
  double first = 0, last = 0, lowest = 0, highest = 0;
  int count = 0;
  bool lowestFirst = true;  // the minimum comes before the maximum
};

void Flush(const Column& column, const QCPAxis& keyAxis, QVector<QCPGraphData>& points) {
  if (column.count == 0) return;
  if (column.count == 1) {
    points.append(QCPGraphData(column.firstKey, column.first));
    return;
  }
  const double key = keyAxis.pixelToCoord(column.pixel);
  const double inner1 = column.lowestFirst ? column.lowest : column.highest;
  const double inner2 = column.lowestFirst ? column.highest : column.lowest;
  for (const double value : {column.first, inner1, inner2, column.last}) {
    if (points.isEmpty() || points.constLast().key != key || points.constLast().value != value) {
      points.append(QCPGraphData(key, value));
    }
  }
}

}  // namespace

EnvelopeGraph::EnvelopeGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

void EnvelopeGraph::Envelope(const QCPAxis& keyAxis, QCPGraphDataContainer::const_iterator begin,
                             QCPGraphDataContainer::const_iterator end,
                             QVector<QCPGraphData>& points) {
  points.clear();
  points.reserve(static_cast<int>(std::min<std::ptrdiff_t>(end - begin, 8192)));
  // The chart's bottom axis: the axis' own conversion written out, the same arithmetic without
  // its checks, so each sample falls in the column the axis puts it in.
  const bool plain = keyAxis.scaleType() == QCPAxis::stLinear && !keyAxis.rangeReversed() &&
                     keyAxis.orientation() == Qt::Horizontal;
  const double lower = keyAxis.range().lower, size = keyAxis.range().size();
  const double width = keyAxis.axisRect()->width(), left = keyAxis.axisRect()->left();
  const auto pixelOf = [&](double key) {
    return std::floor(plain ? (key - lower) / size * width + left : keyAxis.coordToPixel(key));
  };
  // Keys below columnEnd surely lie in the current column, so most samples cost two comparisons;
  // a key at or past it is placed by the conversion itself. The margin keeps rounding at the
  // column's edge on the side of the exact conversion.
  const double margin = plain ? 1e-9 * size / width : 0;
  double columnEnd = -std::numeric_limits<double>::infinity();
  Column column;
  for (auto it = begin; it != end; ++it) {
    const double value = it->value;
    if (column.count == 0 || it->key >= columnEnd) {
      const double pixel = pixelOf(it->key);
      if (column.count == 0 || pixel != column.pixel) {
        Flush(column, keyAxis, points);
        column = {pixel, it->key, value, value, value, value, 0, true};
        columnEnd = plain ? (pixel + 1 - left) / width * size + lower - margin
                          : -std::numeric_limits<double>::infinity();
      }
    }
    ++column.count;
    column.last = value;
    if (value < column.lowest) {
      column.lowest = value;
      column.lowestFirst = false;  // the newer extreme goes last
    } else if (value > column.highest) {
      column.highest = value;
      column.lowestFirst = true;
    }
  }
  Flush(column, keyAxis, points);
}

void EnvelopeGraph::getOptimizedLineData(QVector<QCPGraphData>* lineData,
                                         const QCPGraphDataContainer::const_iterator& begin,
                                         const QCPGraphDataContainer::const_iterator& end) const {
  if (!lineData || !keyAxis()) return;
  Envelope(*keyAxis(), begin, end, *lineData);
}

}  // namespace ui
