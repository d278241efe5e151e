/*
 * Takes records from the chart to a spectrum worker and its pictures back to the window. A new
 * record goes through Take, which either leaves it to the throttled AskForPicture or submits it
 * for the average alone; JobFor builds the job in both cases. Finished pictures return through a
 * queued call to Draw. Two fields tie the submissions together: restart_ waits for the next job to
 * carry it, and added_ keeps one record from entering an average twice. A job may be built only
 * once Missing has come back empty.
 */
#include "ui/spectrum/spectrum_presenter.h"

#include <QWidget>
#include <cmath>
#include <utility>

#include "ui/calibration/calibration_keeper.h"
#include "ui/spectrum/spectrum_marker.h"
#include "ui/spectrum/spectrum_window.h"
#include "ui/tool_frame/chart_content.h"
#include "ui/tool_frame/no_record.h"
#include "ui/tool_frame/tool_window.h"

namespace ui {
namespace {

QString Hz(double hz) {
  return QString::fromStdString(
      measurements::FormatValue(hz, measurements::Unit::Hertz, measurements::Language::Polish));
}

}  // namespace

SpectrumPresenter::SpectrumPresenter(QWidget& window, const acquisition::ScopeState& state,
                                     const CalibrationKeeper& calibration,
                                     const ChartContent& content)
    : QObject(&window),
      state_(state),
      calibration_(calibration),
      tool_(window, QStringLiteral("Widmo"),
            [this](QWidget& main) {
              auto made = std::make_unique<SpectrumWindow>(&main);
              connect(made.get(), &SpectrumWindow::ChoiceChanged, this,
                      &SpectrumPresenter::Restart);
              return made;
            }),
      content_(content),
      drawing_(new RefreshThrottle(this, kRefreshMs, [this] { AskForPicture(); })) {
  // Records that come while the tool is hidden are not taken, so on showing it the record now on
  // the chart is taken without waiting for the next.
  connect(&tool_.Tool(), &ToolWindow::ShownChanged, this, [this](bool shown) {
    if (shown) Take();
  });
  // The presenter is the context of the queued call, so Qt drops a picture still waiting in the
  // event loop when the presenter is destroyed.
  worker_ = std::make_unique<spectrum::SpectrumWorker>([this](spectrum::SpectrumPicture picture) {
    // From the worker's thread: drawn on the window's.
    QMetaObject::invokeMethod(
        this, [this, picture = std::move(picture)] { Draw(picture); }, Qt::QueuedConnection);
  });
}

SpectrumPresenter::~SpectrumPresenter() = default;

void SpectrumPresenter::Close() {
  tool_.Close();
}

void SpectrumPresenter::RecordTaken() {
  Take();
}

// Empty both when the channels are the source and when the math trace is off; Missing looks at the
// source as well to tell the two apart.
std::optional<traces::MathOperation> SpectrumPresenter::MathTaken() const {
  if (Window()->Source() != SpectrumSource::Math) return std::nullopt;
  return content_.ShownMathOperation();
}

QString SpectrumPresenter::Missing() const {
  if (!state_.record) return NoRecordText();
  if (Window()->Source() == SpectrumSource::Math && !MathTaken()) {
    return QStringLiteral("Matematyka jest wylaczona: wlacz ja w menu wykresu.");
  }
  return {};
}

std::array<std::vector<double>, 2> SpectrumPresenter::Inputs() const {
  if (const auto* average = content_.AverageValues()) return *average;
  return acquisition::RecordValues(state_);
}

// Dereferences the record, so callers check Missing first. Without withRecord the samples are left
// unset and the job carries only the settings, for a picture of what the worker already has.
spectrum::SpectrumJob SpectrumPresenter::JobFor(bool withRecord) const {
  const acquisition::RecordSettings& record = *state_.record;
  const formats::ChannelUnits units = calibration_.UnitsOf(state_);
  spectrum::SpectrumJob job;
  job.rateHz = record.sampleRateHz;
  job.key = acquisition::AlikeKey(record);
  job.window = Window()->Window();
  job.averaging = Window()->Averaging();
  job.records = Window()->AveragedRecords();
  if (const std::optional<traces::MathOperation> math = MathTaken()) {
    // The math trace in volts needs both channels calibrated; dBFS are taken on the counts'
    // scale, where full scale is one channel's.
    const bool volts =
        units[0].volts() && units[1].volts() && Window()->Unit() != spectrum::LevelUnit::Dbfs;
    job.unit = volts ? Window()->Unit() : spectrum::LevelUnit::Dbfs;
    job.names = {traces::NameOf(*math), ""};
    // The operation becomes part of the key, so a math job never has the same key as a job of the
    // plain channels under the same record settings.
    job.key += std::string("|") + traces::NameOf(*math);
    if (withRecord) {
      const auto inputs = Inputs();
      job.samples[0] = (volts ? traces::MathOf(*math, inputs[0], inputs[1], units[0], units[1])
                              : traces::MathOnCountsScale(*math, inputs[0], inputs[1]))
                           .values;
    }
    // Only the first channel is filled, and perCount keeps its default: the samples are already in
    // volts or on the counts' scale.
    return job;
  }
  if (withRecord) job.samples = Inputs();
  job.perCount = {units[0].perCount, units[1].perCount};
  // Volts need a calibration: a record in counts is shown in dBFS.
  const bool volts = units[0].volts() || units[1].volts();
  // One calibrated channel is enough here, unlike for the math trace, and the unit holds for the
  // whole job.
  job.unit = volts ? Window()->Unit() : spectrum::LevelUnit::Dbfs;
  return job;
}

void SpectrumPresenter::Restart() {
  // Set even while the tool is hidden or something is missing: the flag then waits for the next
  // job that is submitted.
  restart_ = true;
  if (Ready()) drawing_->Now();
}

// Not a mere query: when something is missing it also empties the plot and puts the reason in its
// place. A hidden tool returns false before the window is touched.
bool SpectrumPresenter::Ready() {
  if (!tool_.Shown()) return false;
  const QString missing = Missing();
  if (!missing.isEmpty()) Window()->Show({}, 0, {}, 0, missing);
  return missing.isEmpty();
}

void SpectrumPresenter::Take() {
  // When Request returns true the record is left to AskForPicture; otherwise the picture comes
  // later, and an average would lose this record unless it is submitted below.
  if (!Ready() || drawing_->Request()) return;
  // Between pictures every record still goes into an average; without one, only the record
  // drawn is taken.
  if (Window()->Averaging() != spectrum::Averaging::None) {
    spectrum::SpectrumJob job = JobFor(true);
    // Reading and clearing the flag in one step lets exactly one job restart the average; left
    // set, it would restart the average with each record.
    job.restart = std::exchange(restart_, false);
    worker_->Submit(std::move(job));
    added_ = state_.record->capturedAt;
  }
}

void SpectrumPresenter::AskForPicture() {
  // Checked again because the throttle may call this some time after the request, when the tool
  // may have been closed or the math trace switched off.
  if (!tool_.Shown() || !Missing().isEmpty()) return;
  // If Take has submitted the record captured at T and the throttle then fires with T still on the
  // chart, added_ equals T and the job goes without samples. After a restart the same record is
  // sent again, since the new average does not hold it. Without averaging the record always goes
  // along.
  const bool added = Window()->Averaging() != spectrum::Averaging::None &&
                     added_ == state_.record->capturedAt && !restart_;
  spectrum::SpectrumJob job = JobFor(!added);
  job.restart = std::exchange(restart_, false);
  job.picture = true;
  worker_->Submit(std::move(job));
  added_ = state_.record->capturedAt;
}

void SpectrumPresenter::Draw(const spectrum::SpectrumPicture& picture) {
  if (!tool_.Shown()) return;
  // The picture was queued, so the choices may have changed since its job was made: the unit is
  // read from the picture, not from the window.
  const spectrum::LevelUnit unit = picture.unit;
  // A product's values are in V^2: its levels are of V^2.
  const std::optional<traces::MathOperation> math = MathTaken();
  // The name check keeps a picture of another trace from being labelled as a product's. An empty
  // optional never equals Product, so math is dereferenced only when it has a value.
  const bool squared =
      math == traces::MathOperation::Product && picture.channels[0].name == traces::NameOf(*math);
  QString unitText = unit == spectrum::LevelUnit::Vrms
                         ? QStringLiteral("V rms")
                         : QString::fromLatin1(spectrum::SymbolOf(unit));
  if (squared && unit != spectrum::LevelUnit::Dbfs) {
    unitText =
        unit == spectrum::LevelUnit::Vrms ? QStringLiteral("V^2 rms") : QStringLiteral("dB (V^2)");
  }
  QString text;
  if (content_.AverageValues()) {
    text += QStringLiteral("Widmo sredniej rekordow (Usrednianie).\n");
  }
  // JobFor falls back to dBFS when calibration is lacking; the picture's unit differing from the
  // chosen one shows it.
  if (unit == spectrum::LevelUnit::Dbfs && Window()->Unit() != spectrum::LevelUnit::Dbfs) {
    text += QStringLiteral("Wartosci w kodach przetwornika: poziomy w dBFS.\n");
  }
  std::vector<SpectrumLevels> spectra;
  for (const spectrum::ChannelPicture& channel : picture.channels) {
    // A math job fills one channel only, so a channel without levels gets neither a curve nor
    // text.
    if (channel.levels.empty()) continue;
    const QString name = QString::fromStdString(channel.name);
    spectra.push_back({name, channel.levels, MarkersOf(channel, unit, unitText)});
    const auto level = [&](double meanSquare) {
      return QString::number(spectrum::LevelIn(meanSquare, unit, channel.perCount), 'f',
                             unit == spectrum::LevelUnit::Vrms ? 6 : 2) +
             " " + unitText;
    };
    // The curve and its markers are already added; without figures only the text, peaks included,
    // is left out.
    if (!channel.figures) continue;
    const spectrum::ConverterFigures& figures = *channel.figures;
    // Must come first: the branches below dereference the fundamental.
    if (!figures.fundamental) {
      text += name + (figures.withheld == spectrum::Withheld::UnderOnePeriod
                          ? QStringLiteral(": mniej niz jeden okres podstawowej w rekordzie\n")
                          : QStringLiteral(": brak tonu ponad szumem\n"));
    } else if (figures.withheld == spectrum::Withheld::NoNoise) {
      text += name + QStringLiteral(
                         ": podstawowa %1, %2\n  THD, SNR, SINAD...: rekord jest "
                         "dokladnym sinusem,\n  brak szumu do porownania\n")
                         .arg(Hz(figures.fundamental->frequencyHz),
                              level(figures.fundamental->meanSquare));
    } else if (!figures.resolved()) {
      text += name +
              QStringLiteral(
                  ": podstawowa %1, %2\n  THD, SNR, SINAD...: harmoniczna %3 pada na "
                  "podstawowa\n  (blizej niz pol prazka), nie do rozdzielenia\n")
                  .arg(Hz(figures.fundamental->frequencyHz), level(figures.fundamental->meanSquare))
                  .arg(figures.harmonicOnFundamental);
    } else {
      // THD is missing where the harmonics are below the noise. The figures in two lines, as
      // narrow as the rest.
      const QString thd = std::isfinite(figures.thdDb)
                              ? QString::number(figures.thdDb, 'f', 1) + QStringLiteral(" dB")
                              : QStringLiteral("ponizej szumu");
      // The first arg call fills %1 to %3 together, and the later ones take the lowest number
      // left, %4 and then %5. The second literal is filled on its own, so its numbers start again
      // at 1.
      text += name +
              QStringLiteral(": podstawowa %1, %2\n  THD %3, THD+N %4 dB, SNR %5 dB, ")
                  .arg(Hz(figures.fundamental->frequencyHz), level(figures.fundamental->meanSquare),
                       thd)
                  .arg(figures.thdPlusNDb, 0, 'f', 1)
                  .arg(figures.snrDb, 0, 'f', 1) +
              QStringLiteral("SINAD %1 dB,\n  SFDR %2 dB, ENOB %3 bit\n")
                  .arg(figures.sinadDb, 0, 'f', 1)
                  .arg(figures.sfdrDb, 0, 'f', 1)
                  .arg(figures.enob, 0, 'f', 2);
    }
    // Two peaks a line, the rest under them: no line wider than the window beside the main
    // window on a common screen.
    text += QStringLiteral("  szczyty:");
    for (std::size_t p = 0; p < channel.peaks.size(); ++p) {
      // Breaks before indices 2, 4 and so on: five peaks make lines of two, two and one.
      if (p > 0 && p % 2 == 0) text += QStringLiteral("\n           ");
      const spectrum::Peak& peak = channel.peaks[p];
      text += QStringLiteral("  %1 %2").arg(Hz(peak.frequencyHz), level(peak.meanSquare));
    }
    text += "\n";
  }
  Window()->Show(spectra, picture.binHz, unitText, picture.averaged, text.trimmed());
}

}  // namespace ui
