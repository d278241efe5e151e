/*
 * Turns each new record into pairs for the XY window while it is shown. Take reads the window's
 * choices, has ValuesOf fetch both traces, adds their pairs to the persistence and requests a
 * redraw; Draw later hands the kept frames, titles and note to the window. Titles and note are
 * members because the throttle separates the two steps.
 */
#include "ui/xy/xy_presenter.h"

#include <QWidget>

#include "ui/calibration/calibration_keeper.h"
#include "ui/tool_frame/chart_content.h"
#include "ui/tool_frame/no_record.h"
#include "ui/tool_frame/tool_window.h"

namespace ui {

XyPresenter::XyPresenter(QWidget& window, const acquisition::ScopeState& state,
                         const CalibrationKeeper& calibration, const ChartContent& traces)
    : QObject(&window),
      state_(state),
      calibration_(calibration),
      traces_(traces),
      tool_(window, QStringLiteral("XY"),
            [this](QWidget& main) {
              auto made = std::make_unique<XyWindow>(&main);
              connect(made.get(), &XyWindow::ChoiceChanged, this, [this] {
                // Pairs kept from other sources would be in other units or of other traces, so
                // they go before the current record is taken again. The persistence and equal
                // scales controls raise this signal too, and so also restart the fading.
                persistence_.Clear();
                Take();
              });
              connect(made.get(), &XyWindow::Cleared, this, [this] {
                persistence_.Clear();
                // Drawn without a Take, so the chart stays empty until the next record or choice
                // adds pairs.
                drawing_->Now();
              });
              return made;
            }),
      drawing_(new RefreshThrottle(this, kRefreshMs, [this] { Draw(); })) {
  connect(&tool_.Tool(), &ToolWindow::ShownChanged, this, [this](bool shown) {
    if (shown) Take();
  });
}

void XyPresenter::Close() {
  tool_.Close();
}

void XyPresenter::RecordTaken() {
  if (tool_.Shown()) Take();
}

// Needs a record in state_, which Take checks first. The title is written only on success; a
// source that is off leaves the previous one standing.
std::optional<std::vector<double>> XyPresenter::ValuesOf(XySource source, QString& title) const {
  const formats::ChannelUnits units = calibration_.UnitsOf(state_);
  const auto record = acquisition::RecordSamples(state_);
  const auto channel = [&](std::size_t c, const std::vector<double>* average) {
    std::vector<double> values =
        average ? *average : std::vector<double>(record[c].begin(), record[c].end());
    // Without a volt calibration the raw counts pass through and the title says [kody]. At 0.01 V
    // per count, 50 counts become 0.5 under [V].
    const double scale = units[c].volts() ? units[c].perCount : 1;
    for (double& v : values) v *= scale;
    title = (average ? QStringLiteral("srednia ") : QString()) + (c == 0 ? "INP1" : "INP2") +
            (units[c].volts() ? QStringLiteral(" [V]") : QStringLiteral(" [kody]"));
    return values;
  };
  const auto* average = traces_.AverageValues();
  switch (source) {
    case XySource::Inp1:
      return channel(0, nullptr);
    case XySource::Inp2:
      return channel(1, nullptr);
    case XySource::AverageInp1:
    case XySource::AverageInp2:
      if (!average) return std::nullopt;
      return channel(source == XySource::AverageInp1 ? 0 : 1,
                     &(*average)[source == XySource::AverageInp1 ? 0 : 1]);
    case XySource::Math:
      if (!traces_.MathValues()) return std::nullopt;
      title = QStringLiteral("Matematyka [%1]")
                  .arg(QString::fromStdString(traces_.MathValues()->ShownUnitText()));
      // Returned unscaled, with the unit text that the math trace itself supplies.
      return traces_.MathValues()->values;
  }
  return std::nullopt;
}

void XyPresenter::Take() {
  XyWindow* window = Window();
  if (!window) return;
  persistence_.SetRecords(window->Persistence());
  note_.clear();
  if (!state_.record) {
    note_ = NoRecordText();
  } else {
    const auto x = ValuesOf(window->Horizontal(), horizontalTitle_);
    const auto y = ValuesOf(window->Vertical(), verticalTitle_);
    if (x && y) {
      persistence_.Add(traces::XyPairs(*x, *y));
    } else {
      // One missing trace is enough to add nothing; frames already kept are still drawn, together
      // with this note.
      note_ = QStringLiteral("Wybrany przebieg nie jest wlaczony (Usrednianie, Matematyka).");
    }
  }
  drawing_->Request();
}

void XyPresenter::Draw() {
  XyWindow* window = Window();
  // Checked again here because a requested redraw may come after the window has been hidden;
  // showing it runs Take anew.
  if (!window || !window->isVisible()) return;
  window->Show(persistence_.Frames(), horizontalTitle_, verticalTitle_, note_);
}

}  // namespace ui
