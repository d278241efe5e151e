#include "ui/spectrum/pointer_readout.h"

#include <qcustomplot.h>

#include <QEvent>
#include <QMouseEvent>
#include <cmath>

#include "ui/spectrum/spectrum_marker.h"

namespace ui {
namespace {

// The data point of `graph` nearest `key`, or none for a graph with no data.
std::optional<QCPGraphData> Nearest(const QCPGraph& graph, double key) {
  const QSharedPointer<QCPGraphDataContainer> data = graph.data();
  if (data->isEmpty()) return std::nullopt;
  auto at = data->findBegin(key, false);
  if (at == data->constEnd()) return *(at - 1);
  if (at != data->constBegin() && key - (at - 1)->key < at->key - key) --at;
  return *at;
}

}  // namespace

PointerReadout::PointerReadout(QCustomPlot& plot) : QObject(&plot), plot_(plot) {
  plot_.setMouseTracking(true);
  plot_.installEventFilter(this);
  for (int line = 0; line <= plot_.graphCount(); ++line) {
    auto* text = new QCPItemText(&plot_);
    text->setLayer(QStringLiteral("overlay"));
    text->setClipToAxisRect(true);
    text->setSelectable(false);
    text->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
    text->setTextAlignment(Qt::AlignRight);
    text->setPadding(QMargins(4, 1, 4, 1));
    text->setBrush(QColor(255, 255, 255, 225));
    text->setVisible(false);
    lines_.push_back(text);
  }
  // From the lower right corner upwards: the last line in the corner, each above the next.
  QCPItemText* below = nullptr;
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
    if (below) {
      (*line)->position->setParentAnchor(below->topRight);
      (*line)->position->setCoords(0, 0);
    } else {
      (*line)->position->setType(QCPItemPosition::ptAxisRectRatio);
      (*line)->position->setCoords(1, 1);
    }
    below = *line;
  }
}

void PointerReadout::SetUnits(const QString& levelUnit, bool hertz) {
  levelUnit_ = levelUnit;
  hertz_ = hertz;
}

void PointerReadout::PointerAt(std::optional<QPointF> pixel) {
  if (pixel && !plot_.axisRect()->rect().contains(pixel->toPoint())) pixel.reset();
  if (!pixel && !pointer_) return;
  pointer_ = pixel;
  Update();
  // Only the overlay is drawn again: the spectra stay as they are.
  plot_.layer(QStringLiteral("overlay"))->replot();
}

void PointerReadout::Refresh() {
  if (pointer_) Update();
}

QStringList PointerReadout::Lines() const {
  QStringList shown;
  for (const QCPItemText* line : lines_) {
    if (line->visible()) shown << line->text();
  }
  return shown;
}

bool PointerReadout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    PointerAt(static_cast<QMouseEvent*>(event)->position());
  } else if (event->type() == QEvent::Leave) {
    PointerAt(std::nullopt);
  }
  return QObject::eventFilter(watched, event);
}

void PointerReadout::Update() {
  // The lines from the top: filled in order, those left over hidden (the last one sits in the
  // corner, so the lines shown are shifted down to it).
  std::vector<std::pair<QString, QColor>> texts;
  if (pointer_) {
    const double key = plot_.xAxis->pixelToCoord(pointer_->x());
    std::optional<double> binKey;
    for (int g = 0; g < plot_.graphCount(); ++g) {
      const QCPGraph& graph = *plot_.graph(g);
      const std::optional<QCPGraphData> nearest = Nearest(graph, key);
      if (!nearest) continue;
      binKey = binKey.value_or(nearest->key);
      texts.emplace_back(graph.name() + QLatin1Char(' ') + LevelText(nearest->value, levelUnit_),
                         graph.pen().color());
    }
    if (binKey) {
      texts.insert(texts.begin(),
                   {hertz_ ? FrequencyText(*binKey, 0) : QStringLiteral("prazek %1").arg(*binKey),
                    QColor(Qt::black)});
    }
  }
  const std::size_t hidden = lines_.size() - texts.size();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    QCPItemText* line = lines_[i];
    line->setVisible(i >= hidden);
    if (i < hidden) continue;
    line->setText(texts[i - hidden].first);
    line->setColor(texts[i - hidden].second);
  }
}

}  // namespace ui
