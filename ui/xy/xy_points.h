// XY's records drawn straight into an image of the axis rect: each pair a dot, as a digital
// scope's XY mode shows them, the older records fainter. QCustomPlot's curves draw a 32768-pair
// record in some 35 ms and lines through noisy pairs as long again; the dots take the same time
// whatever the pairs' spread.
#pragma once

#include <qcustomplot.h>

#include <deque>
#include <vector>

#include "traces/xy_trace.h"

namespace ui {

class XyPoints : public QCPLayerable {
  Q_OBJECT

 public:
  explicit XyPoints(QCustomPlot* plot);

  void SetFrames(std::deque<std::vector<traces::XyPoint>> frames) { frames_ = std::move(frames); }
  const std::deque<std::vector<traces::XyPoint>>& Frames() const { return frames_; }
  void SetColour(const QColor& colour) { colour_ = colour; }

 protected:
  QRect clipRect() const override;
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  void draw(QCPPainter* painter) override;

 private:
  std::deque<std::vector<traces::XyPoint>> frames_;
  QColor colour_{0, 110, 0};
  QImage image_;
};

}  // namespace ui
