// "Widmo" for the window: its menu entry tied to its visibility, and both channels' spectra of
// the records on the chart (or the math trace's), averaged as the window says. The spectra are
// taken on a worker thread (the loop hands a copy of each record over and goes on) and drawn at
// most every kRefreshMs.
#pragma once

#include <QObject>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "acquisition/scope_state.h"
#include "spectrum/spectrum_worker.h"
#include "traces/math_trace.h"
#include "ui/tool_frame/refresh_throttle.h"
#include "ui/tool_frame/tool_presenter.h"
#include "ui/tool_frame/tool_view.h"

class QAction;
class QWidget;

namespace ui {

class CalibrationKeeper;
class ChartContent;
class SpectrumWindow;

class SpectrumPresenter : public QObject, public ToolPresenter {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 200;

  // The spectra are taken of the average where it is on the chart, and of the math trace when
  // the window's source says so.
  SpectrumPresenter(QWidget& window, const acquisition::ScopeState& state,
                    const CalibrationKeeper& calibration, const ChartContent& content);
  ~SpectrumPresenter() override;

  QAction* Entry() const { return tool_.Entry(); }
  SpectrumWindow* Window() const { return tool_.Window(); }

  // After a record: into the averages, and drawn at once or once kRefreshMs are up.
  void RecordTaken() override;
  // The trace the spectra are taken of changed (the math trace switched on or off, or another
  // operation): the averages start again.
  void Restart();
  void Close() override;

 private:
  // Whether a spectrum can be taken; where it cannot, the window says what is missing.
  bool Ready();
  // After a record or a new choice.
  void Take();
  // Asks the worker for a picture, with the record on the chart unless it is in already.
  void AskForPicture();
  spectrum::SpectrumJob JobFor(bool withRecord) const;
  // What stops a spectrum being taken (no record, the math trace off), or nothing.
  QString Missing() const;
  // The math trace's operation, when the spectra are taken of it.
  std::optional<traces::MathOperation> MathTaken() const;
  // The record's two channels in counts, or their average while averaging is on.
  std::array<std::vector<double>, 2> Inputs() const;
  void Draw(const spectrum::SpectrumPicture& picture);

  const acquisition::ScopeState& state_;
  const CalibrationKeeper& calibration_;
  ToolView<SpectrumWindow> tool_;
  const ChartContent& content_;
  RefreshThrottle* drawing_;  // the pictures asked for, at most one every kRefreshMs
  bool restart_ = false;      // a new choice: averages start again
  std::chrono::system_clock::time_point added_{};  // the record last handed to the worker
  // Last: stopped (and its thread joined) before anything it reports to goes.
  std::unique_ptr<spectrum::SpectrumWorker> worker_;
};

}  // namespace ui
