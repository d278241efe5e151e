/*
 * Ties a checkable menu entry to a spectrum window made on first use and feeds that window from
 * the records. Showing the window, a new record and a changed choice all lead to Take, which asks
 * for a picture at once or starts due_ for the rest of the interval. JobFor builds the jobs for
 * the worker, and the finished picture comes back through the event queue to Draw. Between jobs,
 * restart_ says that the averages start anew and added_ which record was handed over last.
 */
#include "ui/spectrum_presenter.h"

#include <QEvent>
#include <QWidget>
#include <utility>

#include "ui/calibration_keeper.h"
#include "ui/spectrum_window.h"
#include "ui/window_entry.h"
#include "ui/window_placement.h"

namespace ui {
namespace {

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
  connect(&due_, &QTimer::timeout, this, [this] { AskForPicture(); });
  // The queued call is bound to this object, so Qt drops a picture still waiting when the
  // presenter is destroyed.
  worker_ = std::make_unique<spectrum::SpectrumWorker>([this](spectrum::SpectrumPicture picture) {
    // From the worker's thread: drawn on the window's.
    QMetaObject::invokeMethod(
        this, [this, picture = std::move(picture)] { Draw(picture); }, Qt::QueuedConnection);
  });
}

// Defaulted here, where SpectrumWindow is a complete type: the header only declares it, and
// unique_ptr needs the whole type to delete it.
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
      // With sinceAsked_ invalid, Take counts the interval as over; restart_ keeps what was
      // averaged under the old choice out of the new picture.
      restart_ = true;
      sinceAsked_.invalidate();  // the new choice drawn at once
      Take();
    });
    PlaceBeside(*window_, mainWindow_);
  }
  window_->show();
  window_->raise();
  // Records that came while the window was hidden were not followed, so the one on hand is taken
  // now.
  Take();
}

void SpectrumPresenter::Close() {
  if (window_) window_->close();
}

void SpectrumPresenter::RecordTaken() {
  if (!window_ || !window_->isVisible()) return;
  Take();
}

// Callers check window_ and state_.record first, as both are used unchecked here. Without the
// record, the samples stay empty and the job carries only the settings.
spectrum::SpectrumJob SpectrumPresenter::JobFor(bool withRecord) const {
  const acquisition::RecordSettings& record = *state_.record;
  const formats::ChannelUnits units = calibration_.UnitsOf(state_);
  spectrum::SpectrumJob job;
  if (withRecord) {
    const auto* average = averageSource_ ? averageSource_() : nullptr;
    // The settings may name more samples than the buffer holds: 5000 asked of 4000 held copies
    // 4000.
    const std::size_t samples = std::min<std::size_t>(record.samples, state_.Inp1.size());
    for (std::size_t c = 0; c < 2; ++c) {
      const auto& buffer = c == 0 ? state_.Inp1 : state_.Inp2;
      if (average) {
        job.samples[c] = (*average)[c];
      } else {
        job.samples[c].assign(buffer.begin(), buffer.begin() + static_cast<long>(samples));
      }
    }
  }
  job.perCount = {units[0].perCount, units[1].perCount};
  job.rateHz = record.sampleRateHz;
  job.key = acquisition::AlikeKey(record);
  job.window = window_->Window();
  job.averaging = window_->Averaging();
  job.records = window_->AveragedRecords();
  // Volts need a calibration: a record in counts is shown in dBFS.
  const bool volts = units[0].volts() || units[1].volts();
  job.unit = volts ? window_->Unit() : spectrum::LevelUnit::Dbfs;
  return job;
}

void SpectrumPresenter::Take() {
  if (!window_ || !state_.record) {
    if (window_) window_->Show({}, {}, 0, {}, 0, QStringLiteral("Brak rekordu: nacisnij START."));
    return;
  }
  // A record 50 ms after the last request starts the timer for 150 ms; another at 120 ms finds it
  // running and leaves it. Before the first request the interval counts as over.
  const qint64 age = sinceAsked_.isValid() ? sinceAsked_.elapsed() : kRefreshMs;
  if (age >= kRefreshMs) {
    AskForPicture();
    return;
  }
  // Every record goes into an average; without one, only the record drawn is taken.
  if (window_->Averaging() != spectrum::Averaging::None) {
    spectrum::SpectrumJob job = JobFor(true);
    // Handed over with one job only: left set, it would start the averages again at the next
    // record.
    job.restart = std::exchange(restart_, false);
    worker_->Submit(std::move(job));
    added_ = state_.record->capturedAt;
  }
  if (!due_.isActive()) due_.start(static_cast<int>(kRefreshMs - age));
}

void SpectrumPresenter::AskForPicture() {
  if (!window_ || !window_->isVisible() || !state_.record) return;
  sinceAsked_.start();
  // A record submitted between pictures must not enter the average twice, so its capture time is
  // compared and the job then goes without samples. A pending restart sends it again, since the
  // averages it went into are dropped.
  const bool added = window_->Averaging() != spectrum::Averaging::None &&
                     added_ == state_.record->capturedAt && !restart_;
  spectrum::SpectrumJob job = JobFor(!added);
  job.restart = std::exchange(restart_, false);
  job.picture = true;
  worker_->Submit(std::move(job));
  added_ = state_.record->capturedAt;
}

void SpectrumPresenter::Draw(const spectrum::SpectrumPicture& picture) {
  if (!window_ || !window_->isVisible()) return;
  const formats::ChannelUnits units = calibration_.UnitsOf(state_);
  const bool volts = units[0].volts() || units[1].volts();
  // The unit the picture was made in: the choice in the window may have changed since.
  const spectrum::LevelUnit unit = picture.unit;
  const QString unitText = unit == spectrum::LevelUnit::Vrms
                               ? QStringLiteral("V rms")
                               : QString::fromLatin1(spectrum::SymbolOf(unit));
  QString text;
  if (averageSource_ && averageSource_()) {
    text += QStringLiteral("Widmo sredniej rekordow (Usrednianie).\n");
  }
  if (!volts && window_->Unit() != spectrum::LevelUnit::Dbfs) {
    text += QStringLiteral("Wartosci w kodach przetwornika: poziomy w dBFS.\n");
  }
  for (std::size_t c = 0; c < 2; ++c) {
    const spectrum::ChannelPicture& channel = picture.channels[c];
    const QString name = c == 0 ? QStringLiteral("INP1") : QStringLiteral("INP2");
    const auto level = [&](double meanSquare) {
      return QString::number(spectrum::LevelIn(meanSquare, unit, units[c].perCount), 'f',
                             unit == spectrum::LevelUnit::Vrms ? 6 : 2) +
             " " + unitText;
    };
    if (!channel.figures) {
      text += name + QStringLiteral(": brak skladowej podstawowej (kanal plaski)\n");
      continue;
    }
    const spectrum::ConverterFigures& figures = *channel.figures;
    // With too few periods the fundamental is still given, but the ratios give way to the least
    // number of periods needed.
    if (!figures.resolved) {
      text += name +
              QStringLiteral(
                  ": podstawowa %1, %2\n  THD, SNR, SINAD...: za malo okresow "
                  "w rekordzie (co najmniej %3 z tym oknem)\n")
                  .arg(Hz(figures.fundamental.frequencyHz), level(figures.fundamental.meanSquare))
                  .arg(channel.fewestPeriods);
    } else {
      // Each literal's arg calls run before + joins the two, so the numbering starts again at %1
      // in the second.
      text += name +
              QStringLiteral(": podstawowa %1, %2\n  THD %3 dB, THD+N %4 dB, SNR %5 dB, ")
                  .arg(Hz(figures.fundamental.frequencyHz), level(figures.fundamental.meanSquare))
                  .arg(figures.thdDb, 0, 'f', 1)
                  .arg(figures.thdPlusNDb, 0, 'f', 1)
                  .arg(figures.snrDb, 0, 'f', 1) +
              QStringLiteral("SINAD %1 dB, SFDR %2 dB, ENOB %3 bit\n")
                  .arg(figures.sinadDb, 0, 'f', 1)
                  .arg(figures.sfdrDb, 0, 'f', 1)
                  .arg(figures.enob, 0, 'f', 2);
    }
    text += QStringLiteral("  szczyty:");
    for (const spectrum::Peak& peak : channel.peaks) {
      text += QStringLiteral("  %1 %2").arg(Hz(peak.frequencyHz), level(peak.meanSquare));
    }
    text += "\n";
  }
  window_->Show(picture.channels[0].levels, picture.channels[1].levels, picture.binHz, unitText,
                picture.averaged, text.trimmed());
}

}  // namespace ui
