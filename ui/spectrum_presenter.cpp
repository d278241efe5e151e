#include "ui/spectrum_presenter.h"

#include <QEvent>
#include <QWidget>
#include <cmath>

#include "card/control_word.h"
#include "spectrum/converter_figures.h"
#include "ui/calibration_keeper.h"
#include "ui/spectrum_window.h"
#include "ui/window_entry.h"
#include "ui/window_placement.h"

namespace ui {
namespace {

// The records an average may hold together: the same rate, length, input range and trigger.
std::string KeyOf(const acquisition::RecordSettings& record) {
  constexpr std::uint32_t kTriggerBits = card::kExternalTrigger | card::kExternalEdge |
                                         card::kLevelTrigger | card::kLevelEdge |
                                         card::kTriggerFromChannel2;
  return std::to_string(record.sampleRateHz) + "/" + std::to_string(record.samples) + "/" +
         std::to_string(record.inputRange) + "/" + std::to_string(record.konfig & kTriggerBits) +
         "/" + std::to_string(record.triggerLevel);
}

double LevelOf(double meanSquare, SpectrumUnit unit, double perCount) {
  switch (unit) {
    case SpectrumUnit::Dbv:
      return spectrum::DbOf(std::max(meanSquare, 1e-30));
    case SpectrumUnit::Vrms:
      return std::sqrt(meanSquare);
    case SpectrumUnit::Dbfs:
      return spectrum::DbfsOf(std::max(meanSquare, 1e-30) / (perCount * perCount));
  }
  return 0;
}

QString Hz(double hz) {
  return QString::fromStdString(
      measurements::FormatValue(hz, measurements::Unit::Hertz, measurements::Language::Polish));
}

}  // namespace

SpectrumPresenter::SpectrumPresenter(QWidget& window, const acquisition::ScopeState& state,
                                     const CalibrationKeeper& calibration)
    : QObject(&window),
      mainWindow_(window),
      state_(state),
      calibration_(calibration),
      windowAction_(QStringLiteral("Widmo")) {
  windowAction_.setCheckable(true);
  connect(&windowAction_, &QAction::toggled, this, [this](bool shown) { Show(shown); });
  due_.setSingleShot(true);
  connect(&due_, &QTimer::timeout, this, [this] { Draw(); });
}

SpectrumPresenter::~SpectrumPresenter() = default;

void SpectrumPresenter::Show(bool shown) {
  if (!shown) {
    if (window_) window_->hide();
    return;
  }
  if (!window_) {
    window_ = std::make_unique<SpectrumWindow>(&mainWindow_);
    new EntryFollowsWindow(windowAction_, *window_);
    connect(window_.get(), &SpectrumWindow::ChoiceChanged, this, [this] {
      for (auto& average : averages_) average.Restart();
      Take();
    });
    PlaceBeside(*window_, mainWindow_);
  }
  window_->show();
  window_->raise();
  Take();
}

void SpectrumPresenter::Close() {
  if (window_) window_->close();
}

void SpectrumPresenter::RecordTaken() {
  if (!window_ || !window_->isVisible()) return;
  Take();
}

void SpectrumPresenter::Take() {
  if (!window_ || !state_.record) {
    if (window_) window_->Show({}, {}, 0, {}, 0, QStringLiteral("Brak rekordu: nacisnij START."));
    return;
  }
  // Every record goes into an average; without one, only the record drawn is taken.
  if (window_->Averaging() != spectrum::Averaging::None) Add();
  const qint64 age = sinceDrawn_.isValid() ? sinceDrawn_.elapsed() : kRefreshMs;
  if (age >= kRefreshMs) {
    Draw();
  } else if (!due_.isActive()) {
    due_.start(static_cast<int>(kRefreshMs - age));
  }
}

void SpectrumPresenter::Add() {
  const acquisition::RecordSettings& record = *state_.record;
  const std::size_t samples = std::min<std::size_t>(record.samples, state_.Inp1.size());
  const formats::ChannelUnits units = calibration_.UnitsOf(state_);
  const std::string key = KeyOf(record);
  for (std::size_t c = 0; c < 2; ++c) {
    const auto& buffer = c == 0 ? state_.Inp1 : state_.Inp2;
    last_[c] = analyzer_.Of({buffer.data(), samples}, units[c].perCount, record.sampleRateHz,
                            window_->Window());
    averages_[c].Set(window_->Averaging(), window_->AveragedRecords());
    averages_[c].Add(last_[c].power, key);
  }
  added_ = record.capturedAt;
}

void SpectrumPresenter::Draw() {
  if (!window_ || !window_->isVisible() || !state_.record) return;
  sinceDrawn_.start();
  if (window_->Averaging() == spectrum::Averaging::None || added_ != state_.record->capturedAt) {
    Add();  // the record on the chart, not yet taken
  }
  const formats::ChannelUnits units = calibration_.UnitsOf(state_);
  const bool volts = units[0].volts() || units[1].volts();
  // Volts need a calibration: a record in counts is shown in dBFS.
  const SpectrumUnit unit = volts ? window_->Unit() : SpectrumUnit::Dbfs;
  const char* unitText = unit == SpectrumUnit::Dbv    ? "dBV"
                         : unit == SpectrumUnit::Vrms ? "V rms"
                                                      : "dBFS";
  std::array<std::vector<double>, 2> levels;
  QString text;
  if (!volts && window_->Unit() != SpectrumUnit::Dbfs) {
    text += QStringLiteral("Wartosci w kodach przetwornika: poziomy w dBFS.\n");
  }
  for (std::size_t c = 0; c < 2; ++c) {
    spectrum::Spectrum averaged = last_[c];
    averaged.power = averages_[c].Power();
    for (const double p : averaged.power) {
      levels[c].push_back(LevelOf(p, unit, units[c].perCount));
    }
    const QString name = c == 0 ? QStringLiteral("INP1") : QStringLiteral("INP2");
    const auto level = [&](double meanSquare) {
      return QString::number(LevelOf(meanSquare, unit, units[c].perCount), 'f',
                             unit == SpectrumUnit::Vrms ? 6 : 2) +
             " " + unitText;
    };
    const auto figures = spectrum::FiguresOf(averaged);
    if (!figures) {
      text += name + QStringLiteral(": brak skladowej podstawowej (kanal plaski)\n");
      continue;
    }
    text += name +
            QStringLiteral(": podstawowa %1, %2\n  THD %3 dB, THD+N %4 dB, SNR %5 dB, ")
                .arg(Hz(figures->fundamental.frequencyHz), level(figures->fundamental.meanSquare))
                .arg(figures->thdDb, 0, 'f', 1)
                .arg(figures->thdPlusNDb, 0, 'f', 1)
                .arg(figures->snrDb, 0, 'f', 1) +
            QStringLiteral("SINAD %1 dB, SFDR %2 dB, ENOB %3 bit\n")
                .arg(figures->sinadDb, 0, 'f', 1)
                .arg(figures->sfdrDb, 0, 'f', 1)
                .arg(figures->enob, 0, 'f', 2);
    text += QStringLiteral("  szczyty:");
    for (const spectrum::Peak& peak : spectrum::HighestPeaks(averaged, 5)) {
      text += QStringLiteral("  %1 %2").arg(Hz(peak.frequencyHz), level(peak.meanSquare));
    }
    text += "\n";
  }
  window_->Show(levels[0], levels[1], last_[0].binHz, QString::fromLatin1(unitText),
                averages_[0].Count(), text.trimmed());
}

}  // namespace ui
