/*
 * Builds the XY window's controls and chart, reports the user's choices through two signals, and
 * shows the frames it is handed. It keeps no record logic: the listener reads the choices back
 * through the getters and calls Show. Show fits the axes around the pairs, passes the frames to
 * the dot layer and replots, so a range dragged or zoomed by hand lasts until the next Show that
 * has pairs.
 */
#include "ui/xy/xy_window.h"

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/xy/xy_points.h"

namespace ui {
namespace {

// Same order as XySource, since Horizontal and Vertical cast the box's index straight to the enum:
// index 2 is AverageInp1. A source added or moved here must change there as well.
const QStringList kSources{QStringLiteral("INP1"), QStringLiteral("INP2"),
                           QStringLiteral("srednia INP1"), QStringLiteral("srednia INP2"),
                           QStringLiteral("Matematyka")};

}  // namespace

XyWindow::XyWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromLatin1(kTitle));
  horizontal_ = new QComboBox(this);
  horizontal_->addItems(kSources);
  vertical_ = new QComboBox(this);
  vertical_->addItems(kSources);
  // Set before the signals are connected below, so building the window raises no ChoiceChanged.
  vertical_->setCurrentIndex(1);
  persistence_ = new QSpinBox(this);
  persistence_->setRange(1, traces::XyPersistence::kMost);
  persistence_->setValue(4);
  equal_ = new QCheckBox(QStringLiteral("rowne skale"), this);
  clear_ = new QPushButton(QStringLiteral("Wyczysc"), this);
  note_ = new QLabel(this);
  chart_ = new QCustomPlot(this);
  chart_->setMinimumSize(420, 420);
  chart_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  points_ = new XyPoints(chart_);  // the chart owns it

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel(QStringLiteral("X:"), this));
  controls->addWidget(horizontal_);
  controls->addWidget(new QLabel(QStringLiteral("Y:"), this));
  controls->addWidget(vertical_);
  controls->addWidget(new QLabel(QStringLiteral("Trwalosc:"), this));
  controls->addWidget(persistence_);
  controls->addWidget(equal_);
  controls->addWidget(clear_);
  controls->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(chart_, 1);
  layout->addWidget(note_);

  for (QComboBox* box : {horizontal_, vertical_}) {
    connect(box, &QComboBox::currentIndexChanged, this, &XyWindow::ChoiceChanged);
  }
  connect(persistence_, &QSpinBox::valueChanged, this, &XyWindow::ChoiceChanged);
  connect(equal_, &QCheckBox::toggled, this, &XyWindow::ChoiceChanged);
  connect(clear_, &QPushButton::clicked, this, &XyWindow::Cleared);
}

XySource XyWindow::Horizontal() const {
  return static_cast<XySource>(horizontal_->currentIndex());
}
XySource XyWindow::Vertical() const {
  return static_cast<XySource>(vertical_->currentIndex());
}
int XyWindow::Persistence() const {
  return persistence_->value();
}
bool XyWindow::EqualScales() const {
  return equal_->isChecked();
}

void XyWindow::Show(const std::deque<std::vector<traces::XyPoint>>& frames,
                    const QString& horizontal, const QString& vertical, const QString& note) {
  double left = 0, right = 0, bottom = 0, top = 0;
  bool any = false;
  for (const auto& frame : frames) {
    for (const traces::XyPoint& p : frame) {
      // The first pair seeds the bounds. Starting from the zeros instead would stretch values of 3
      // to 5 into a span of 0 to 5.
      if (!any) {
        left = right = p.x;
        bottom = top = p.y;
        any = true;
      }
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      bottom = std::min(bottom, p.y);
      top = std::max(top, p.y);
    }
  }
  // Copies the frames, so the dots do not depend on the caller's deque after this returns. With no
  // pairs the old dots still go, while the axis ranges stay as they were.
  points_->SetFrames(frames);
  chart_->xAxis->setLabel(horizontal);
  chart_->yAxis->setLabel(vertical);
  if (any) {
    // Five percent is left free on each side: pairs from 0 to 2 give an axis from -0.1 to 2.1. The
    // floor of 1e-12 keeps the margin above zero when all values are equal, as with a single pair.
    const double marginX = std::max(1e-12, 0.05 * (right - left));
    const double marginY = std::max(1e-12, 0.05 * (top - bottom));
    chart_->xAxis->setRange(left - marginX, right + marginX);
    chart_->yAxis->setRange(bottom - marginY, top + marginY);
    if (EqualScales()) {
      // The same units per pixel across and up: the wider span decides.
      chart_->yAxis->setScaleRatio(chart_->xAxis, 1.0);
      if (chart_->yAxis->range().size() < (top - bottom) + 2 * marginY) {
        chart_->xAxis->setScaleRatio(chart_->yAxis, 1.0);
      }
    }
  }
  note_->setText(note);
  // The setters above only store their values; the replot is what makes the chart draw the new
  // frames, labels and ranges.
  chart_->replot();
}

// Refers to the dot layer's own store, so its contents change with the next Show; copy it to
// compare two states.
const std::deque<std::vector<traces::XyPoint>>& XyWindow::Drawn() const {
  return points_->Frames();
}

QString XyWindow::NoteText() const {
  return note_->text();
}

}  // namespace ui
