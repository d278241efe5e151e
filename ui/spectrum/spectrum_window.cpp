#include "ui/spectrum/spectrum_window.h"

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/chart/chart_traces.h"
#include "ui/chart/envelope_graph.h"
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
  chart_->xAxis->setLabel(QStringLiteral("czestotliwosc [Hz]"));
  text_ = new PanelView(this);

  auto* controls = new QHBoxLayout;
  controls->addWidget(source_);
  controls->addWidget(new QLabel(QStringLiteral("Okno:"), this));
  controls->addWidget(window_);
  controls->addWidget(new QLabel(QStringLiteral("Jednostka:"), this));
  controls->addWidget(unit_);
  controls->addWidget(averaging_);
  controls->addWidget(records_);
  controls->addWidget(logarithmic_);
  controls->addStretch();
  controls->addWidget(count_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addWidget(chart_, 1);
  layout->addWidget(text_, 0);
  // Seven lines of text (each channel's fundamental, figures and peaks): the chart takes the rest.
  text_->setFixedHeight(QFontMetrics(text_->font()).lineSpacing() * 8);

  for (QComboBox* box : {window_, unit_, averaging_, source_}) {
    connect(box, &QComboBox::currentIndexChanged, this, &SpectrumWindow::ChoiceChanged);
  }
  connect(records_, &QSpinBox::valueChanged, this, &SpectrumWindow::ChoiceChanged);
  connect(this, &SpectrumWindow::ChoiceChanged, this, [this] { followSpectra_ = true; });
  connect(logarithmic_, &QCheckBox::toggled, this, [this](bool on) {
    chart_->xAxis->setScaleType(on ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    followSpectra_ = true;
    chart_->rescaleAxes();
    chart_->replot();
  });
  connect(chart_, &QCustomPlot::mousePress, this, [this] { followSpectra_ = false; });
  connect(chart_, &QCustomPlot::mouseWheel, this, [this] { followSpectra_ = false; });
  connect(chart_, &QCustomPlot::mouseDoubleClick, this, [this] {
    followSpectra_ = true;
    chart_->rescaleAxes();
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
  chart_->xAxis->setLabel(bins ? QStringLiteral("prazek") : QStringLiteral("czestotliwosc [Hz]"));
  chart_->yAxis->setLabel(levelTitle);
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
    } else {
      graph->removeFromLegend();
    }
    graph->setData(keys, values, true);
  }
  if (followSpectra_) {
    chart_->rescaleAxes();
    const QCPRange levels = chart_->yAxis->range();
    chart_->yAxis->setRange(levels.lower - 0.05 * levels.size(),
                            levels.upper + 0.05 * levels.size());
  }
  chart_->replot();
  count_->setText(QStringLiteral("Usrednione rekordy: %1").arg(averaged));
  text_->SetText(text);
  text_->updateGeometry();
}

QString SpectrumWindow::Text() const {
  return text_->Text();
}
QString SpectrumWindow::CountText() const {
  return count_->text();
}

}  // namespace ui
