// "Widmo": both channels' spectra, or the math trace's, on a chart of their own, with the
// window function, the unit and the averaging chosen there, the count of records averaged, and
// the peaks and converter figures; not modal, beside the main window.
#pragma once

#include <QSharedPointer>
#include <QWidget>
#include <vector>

#include "spectrum/levels.h"
#include "spectrum/spectrum_average.h"
#include "spectrum/window_function.h"
#include "ui/spectrum/frequency_ticker.h"
#include "ui/spectrum/spectrum_marker.h"

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QSpinBox;

namespace ui {

class PanelView;
class PeakMarkersItem;
class PointerReadout;

// What the spectra are taken of.
enum class SpectrumSource { Channels, Math };

// One spectrum drawn: "INP1" (red), "INP2" (blue) or the math trace (violet, by its name).
struct SpectrumLevels {
  QString name;
  std::vector<double> levels;           // per bin, in the chosen unit
  std::vector<SpectrumMarker> markers;  // its peaks, marked on the plot
};

class SpectrumWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kTitle[] = "Widmo";

  explicit SpectrumWindow(QWidget* parent = nullptr);

  spectrum::WindowFunction Window() const;
  spectrum::LevelUnit Unit() const;
  spectrum::Averaging Averaging() const;
  int AveragedRecords() const;
  bool LogarithmicFrequency() const;
  SpectrumSource Source() const;

  // The spectra (those not given are not drawn), the frequency of bin 1, the level axis's
  // title, the count averaged and the text of peaks and figures.
  void Show(const std::vector<SpectrumLevels>& spectra, double binHz, const QString& levelTitle,
            int averaged, const QString& text);
  QString Text() const;
  QString CountText() const;

  QComboBox* WindowBox() const { return window_; }
  QComboBox* UnitBox() const { return unit_; }
  QComboBox* AveragingBox() const { return averaging_; }
  QSpinBox* RecordsBox() const { return records_; }
  QComboBox* SourceBox() const { return source_; }
  QCustomPlot* Chart() const { return chart_; }
  PeakMarkersItem* Markers() const { return markers_; }
  PointerReadout* Readout() const { return readout_; }

 signals:
  // A choice changed: the spectra are taken again (and the averaging restarts).
  void ChoiceChanged();

 private:
  // Both axes to the spectra shown, with room above the highest peak for its label.
  void FitAxes();

  QComboBox* window_;
  QComboBox* unit_;
  QComboBox* averaging_;
  QSpinBox* records_;
  QComboBox* source_;
  QCheckBox* logarithmic_;
  QLabel* count_;
  QCustomPlot* chart_;
  PanelView* text_;
  PeakMarkersItem* markers_;
  PointerReadout* readout_;
  QSharedPointer<FrequencyTicker> linearTicker_;
  QSharedPointer<LogFrequencyTicker> logTicker_;
  // The axes follow the spectra until the operator drags or zooms; a new choice, a double click
  // or spectra of another span (another rate, length or unit) give them back to the spectra.
  bool followSpectra_ = true;
  // What the axes were last fitted to: spectra of another span are fitted afresh.
  struct Span {
    double binHz = 0;
    std::size_t bins = 0;
    QString levelTitle;
    bool operator==(const Span&) const = default;
  };
  Span span_;
};

}  // namespace ui
