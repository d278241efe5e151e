#include "ui/spectrum/spectrum_window.h"

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/chart/chart_traces.h"
#include "ui/chart/envelope_graph.h"
#include "ui/spectrum/frequency_ticker.h"
#include "ui/spectrum/peak_markers_item.h"
#include "ui/spectrum/pointer_readout.h"
#include "ui/tool_frame/panel_view.h"

namespace ui {

SpectrumWindow::SpectrumWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromLatin1(kTitle));
  // What the spectra are of: first, as it stands first in the row.
  source_ = new QComboBox(this);
  source_->addItems({QStringLiteral("INP1 i INP2"), QStringLiteral("Matematyka")});
  window_ = new QComboBox(this);
  window_->addItems({QStringLiteral("prostokatne"), QStringLiteral("Hann"),
                     QStringLiteral("Hamming"), QStringLiteral("Blackman-Harris"),
                     QStringLiteral("plaski szczyt")});
  window_->setCurrentIndex(3);
  unit_ = new QComboBox(this);
  unit_->addItems({QStringLiteral("dBV"), QStringLiteral("V rms"), QStringLiteral("dBFS")});
  averaging_ = new QComboBox(this);
  averaging_->addItems({QStringLiteral("bez usredniania"), QStringLiteral("liniowe"),
                        QStringLiteral("wykladnicze"), QStringLiteral("szczytowe")});
  records_ = new QSpinBox(this);
  records_->setRange(2, 256);
  records_->setValue(8);
  logarithmic_ = new QCheckBox(QStringLiteral("czestotliwosc log."), this);
  count_ = new QLabel(this);
  chart_ = new QCustomPlot(this);
  chart_->setMinimumSize(560, 300);
  chart_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  // The main chart's colours: INP1 red, INP2 blue, the math trace violet.
  for (const QColor color :
       {ChartTraces::kInputColours[0], ChartTraces::kInputColours[1], ChartTraces::kMathColour}) {
    // Each pixel column from its bins' lowest to highest, as the main chart draws records.
    (new EnvelopeGraph(chart_->xAxis, chart_->yAxis))->setPen(QPen(color, 0));
  }
  chart_->graph(0)->setName(QStringLiteral("INP1"));
  chart_->graph(1)->setName(QStringLiteral("INP2"));
  chart_->graph(2)->removeFromLegend();
  chart_->legend->setVisible(true);
  // The frequency in the tick labels, with its prefix: "500 kHz".
  linearTicker_.reset(new FrequencyTicker);
  logTicker_.reset(new LogFrequencyTicker);
  chart_->xAxis->setTicker(linearTicker_);
  chart_->xAxis->setLabel(QStringLiteral("czestotliwosc"));
  // Above the traces, under the readout (on the overlay layer).
  markers_ = new PeakMarkersItem(chart_);
  readout_ = new PointerReadout(*chart_);
  text_ = new PanelView(this);

  // Two rows of choices, so that the window fits beside the main window on a common screen:
  // what and in which unit, then the averaging and the scale.
  auto* controls = new QHBoxLayout;
  controls->addWidget(source_);
  controls->addWidget(new QLabel(QStringLiteral("Okno:"), this));
  controls->addWidget(window_);
  controls->addWidget(new QLabel(QStringLiteral("Jednostka:"), this));
  controls->addWidget(unit_);
  controls->addStretch();
  auto* averagingRow = new QHBoxLayout;
  averagingRow->addWidget(averaging_);
  averagingRow->addWidget(records_);
  averagingRow->addWidget(logarithmic_);
  averagingRow->addStretch();
  averagingRow->addWidget(count_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addLayout(averagingRow);
  layout->addWidget(chart_, 1);
  layout->addWidget(text_, 0);
  // Room for the lines of text (each channel's fundamental, figures and peaks) before the first
  // spectra come; the text grows the window if it needs more, the chart takes the rest.
  text_->SetRoomFor(0, 8);

  for (QComboBox* box : {window_, unit_, averaging_, source_}) {
    connect(box, &QComboBox::currentIndexChanged, this, &SpectrumWindow::ChoiceChanged);
  }
  connect(records_, &QSpinBox::valueChanged, this, &SpectrumWindow::ChoiceChanged);
  connect(this, &SpectrumWindow::ChoiceChanged, this, [this] { followSpectra_ = true; });
  connect(logarithmic_, &QCheckBox::toggled, this, [this](bool on) {
    chart_->xAxis->setScaleType(on ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    chart_->xAxis->setTicker(on ? QSharedPointer<QCPAxisTicker>(logTicker_)
                                : QSharedPointer<QCPAxisTicker>(linearTicker_));
    followSpectra_ = true;
    FitAxes();
    chart_->replot();
  });
  connect(chart_, &QCustomPlot::mousePress, this, [this] { followSpectra_ = false; });
  connect(chart_, &QCustomPlot::mouseWheel, this, [this] { followSpectra_ = false; });
  connect(chart_, &QCustomPlot::mouseDoubleClick, this, [this] {
    followSpectra_ = true;
    FitAxes();
    chart_->replot();
  });
}

spectrum::WindowFunction SpectrumWindow::Window() const {
  return static_cast<spectrum::WindowFunction>(window_->currentIndex());
}
spectrum::LevelUnit SpectrumWindow::Unit() const {
  return static_cast<spectrum::LevelUnit>(unit_->currentIndex());
}
spectrum::Averaging SpectrumWindow::Averaging() const {
  return static_cast<spectrum::Averaging>(averaging_->currentIndex());
}
int SpectrumWindow::AveragedRecords() const {
  return records_->value();
}
bool SpectrumWindow::LogarithmicFrequency() const {
  return logarithmic_->isChecked();
}
SpectrumSource SpectrumWindow::Source() const {
  return static_cast<SpectrumSource>(source_->currentIndex());
}

void SpectrumWindow::Show(const std::vector<SpectrumLevels>& spectra, double binHz,
                          const QString& levelTitle, int averaged, const QString& text) {
  const bool bins = binHz <= 0;
  chart_->xAxis->setLabel(bins ? QStringLiteral("prazek") : QStringLiteral("czestotliwosc"));
  const QString unit = bins ? QString() : QStringLiteral("Hz");
  linearTicker_->SetUnit(unit);
  logTicker_->SetUnit(unit);
  chart_->yAxis->setLabel(levelTitle);
  readout_->SetUnits(levelTitle, !bins);
  std::vector<PeakMarkersItem::Marker> markers;
  std::size_t mostBins = 0;
  for (int g = 0; g < chart_->graphCount(); ++g) {
    QCPGraph* graph = chart_->graph(g);
    const auto given =
        std::find_if(spectra.begin(), spectra.end(), [&](const SpectrumLevels& spectrum) {
          const int drawnOn = spectrum.name == QLatin1String("INP1")   ? 0
                              : spectrum.name == QLatin1String("INP2") ? 1
                                                                       : 2;
          return drawnOn == g;
        });
    QVector<double> keys, values;
    if (given != spectra.end()) {
      const std::vector<double>& levels = given->levels;
      keys.reserve(static_cast<qsizetype>(levels.size()));
      values.reserve(static_cast<qsizetype>(levels.size()));
      // Bin 0 (DC) has no place on a logarithmic axis.
      for (std::size_t k = LogarithmicFrequency() ? 1 : 0; k < levels.size(); ++k) {
        keys.push_back(static_cast<double>(k) * (bins ? 1 : binHz));
        values.push_back(levels[k]);
      }
      graph->setName(given->name);
      graph->addToLegend();
      mostBins = std::max(mostBins, levels.size());
      for (const SpectrumMarker& marker : given->markers) {
        markers.push_back({bins ? marker.bin : marker.frequencyHz, marker.level, marker.rank,
                           marker.label, graph->pen().color()});
      }
    } else {
      graph->removeFromLegend();
    }
    graph->setData(keys, values, true);
  }
  markers_->SetMarkers(std::move(markers));
  // Spectra of another rate, length or unit span other axes: the operator's view of the last
  // ones means nothing for them.
  const Span span{binHz, mostBins, levelTitle};
  if (span != span_) followSpectra_ = true;
  span_ = span;
  if (followSpectra_) FitAxes();
  readout_->Refresh();
  chart_->replot();
  count_->setText(QStringLiteral("Usrednione rekordy: %1").arg(averaged));
  text_->SetText(text);
}

void SpectrumWindow::FitAxes() {
  chart_->rescaleAxes();
  // Room above the highest peak for its label.
  const QCPRange levels = chart_->yAxis->range();
  chart_->yAxis->setRange(levels.lower - 0.05 * levels.size(), levels.upper + 0.15 * levels.size());
}

QString SpectrumWindow::Text() const {
  return text_->Text();
}
QString SpectrumWindow::CountText() const {
  return count_->text();
}

}  // namespace ui
