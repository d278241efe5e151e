// "Widmo": both channels' spectra, or the math trace's, on a chart of their own, with the
// window function, the unit and the averaging chosen there, the count of records averaged, and
// the peaks and converter figures; not modal, beside the main window.
#pragma once

#include <QWidget>
#include <vector>

#include "spectrum/levels.h"
#include "spectrum/spectrum_average.h"
#include "spectrum/window_function.h"

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QSpinBox;

namespace ui {

class PanelView;

// What the spectra are taken of.
enum class SpectrumSource { Channels, Math };

// One spectrum drawn: "INP1" (red), "INP2" (blue) or the math trace (violet, by its name).
struct SpectrumLevels {
  QString name;
  std::vector<double> levels;  // per bin, in the chosen unit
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

 signals:
  // A choice changed: the spectra are taken again (and the averaging restarts).
  void ChoiceChanged();

 private:
  QComboBox* window_;
  QComboBox* unit_;
  QComboBox* averaging_;
  QSpinBox* records_;
  QComboBox* source_;
  QCheckBox* logarithmic_;
  QLabel* count_;
  QCustomPlot* chart_;
  PanelView* text_;
  // The axes follow the spectra until the operator drags or zooms; a new choice or a double
  // click gives them back to the spectra.
  bool followSpectra_ = true;
};

}  // namespace ui
