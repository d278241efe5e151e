// The readout at the pointer: over the plot, the frequency of the bin nearest the pointer and
// each shown trace's level there, a line each in the trace's colour in the plot's lower right
// corner. Only the plot's overlay layer is drawn again as the pointer moves, never the spectra.
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

class QCPItemText;
class QCustomPlot;

namespace ui {

class PointerReadout : public QObject {
  Q_OBJECT

 public:
  // Reads the plot's graphs, their names and colours; `levelUnit` and `hertz` say how to write
  // the levels and the frequency.
  explicit PointerReadout(QCustomPlot& plot);

  void SetUnits(const QString& levelUnit, bool hertz);
  // The pointer at a pixel of the plot, or gone from it.
  void PointerAt(std::optional<QPointF> pixel);
  // The spectra changed under the pointer: read again where it stands.
  void Refresh();
  // The lines shown, empty while the pointer is off the plot.
  QStringList Lines() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Update();

  QCustomPlot& plot_;
  std::vector<QCPItemText*> lines_;  // the frequency, then a trace each
  std::optional<QPointF> pointer_;
  QString levelUnit_;
  bool hertz_ = true;
};

}  // namespace ui
