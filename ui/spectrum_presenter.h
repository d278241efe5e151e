// "Widmo" for the window: its menu entry tied to its visibility, and both channels' spectra of
// the records on the chart, averaged as the window says. The spectra are taken on a worker
// thread (the loop hands a copy of each record over and goes on) and drawn at most every
// kRefreshMs.
#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "acquisition/scope_state.h"
#include "spectrum/spectrum_worker.h"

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

  // After a record: into the averages, and drawn at once or once kRefreshMs are up.
  void RecordTaken();
  // Where the average of records comes from while averaging is on ("Usrednianie"): the
  // spectra are then taken of it, not of the record.
  using AverageSource = std::function<const std::array<std::vector<double>, 2>*()>;
  void SetAverageSource(AverageSource source) { averageSource_ = std::move(source); }
  void Close();

 private:
  void Show(bool shown);
  // After a record or a new choice.
  void Take();
  // Asks the worker for a picture, with the record on the chart unless it is in already.
  void AskForPicture();
  spectrum::SpectrumJob JobFor(bool withRecord) const;
  void Draw(const spectrum::SpectrumPicture& picture);

  QWidget& mainWindow_;
  const acquisition::ScopeState& state_;
  const CalibrationKeeper& calibration_;
  QAction windowAction_;
  std::unique_ptr<SpectrumWindow> window_;
  QTimer due_;
  QElapsedTimer sinceAsked_;
  AverageSource averageSource_;
  bool restart_ = false;                           // a new choice: averages start again
  std::chrono::system_clock::time_point added_{};  // the record last handed to the worker
  // Last: stopped (and its thread joined) before anything it reports to goes.
  std::unique_ptr<spectrum::SpectrumWorker> worker_;
};

}  // namespace ui
