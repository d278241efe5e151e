// "Widmo" for the window: its menu entry tied to its visibility, and both channels' spectra of
// the record on the chart, averaged as the window says, refreshed after each record at most
// every kRefreshMs so that it never holds up the loop.
#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <chrono>
#include <memory>

#include "acquisition/scope_state.h"
#include "spectrum/spectrum.h"
#include "spectrum/spectrum_average.h"

class QWidget;

namespace ui {

class CalibrationKeeper;
class SpectrumWindow;

class SpectrumPresenter : public QObject {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 200;

  SpectrumPresenter(QWidget& window, const acquisition::ScopeState& state,
                    const CalibrationKeeper& calibration);
  ~SpectrumPresenter() override;

  QAction* WindowAction() { return &windowAction_; }
  SpectrumWindow* Window() const { return window_.get(); }

  // After a record: into the average, and shown at once or once kRefreshMs are up.
  void RecordTaken();
  void Close();

 private:
  void Show(bool shown);
  // After a record or a new choice: into the average when there is one; drawn now or once
  // kRefreshMs are up.
  void Take();
  // The record on the chart's spectra, into the averages.
  void Add();
  void Draw();

  QWidget& mainWindow_;
  const acquisition::ScopeState& state_;
  const CalibrationKeeper& calibration_;
  QAction windowAction_;
  std::unique_ptr<SpectrumWindow> window_;
  spectrum::SpectrumAnalyzer analyzer_;
  std::array<spectrum::SpectrumAverage, 2> averages_;
  std::array<spectrum::Spectrum, 2> last_;
  QTimer due_;
  QElapsedTimer sinceDrawn_;
  std::chrono::system_clock::time_point added_{};  // the record last added
};

}  // namespace ui
