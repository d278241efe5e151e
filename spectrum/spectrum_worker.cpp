/*
 * Works through queued spectrum jobs one at a time on a single thread. Submit and the destructor
 * touch only the queue and the stop flag, under the mutex; the averages and figures belong to the
 * thread and need no lock. Do adds a job's record to the averages before building its picture, so
 * the picture includes that record.
 */
#include "spectrum/spectrum_worker.h"

#include <utility>

namespace spectrum {

SpectrumWorker::SpectrumWorker(std::function<void(SpectrumPicture)> ready)
    : ready_(std::move(ready)), thread_([this] { Run(); }) {}

SpectrumWorker::~SpectrumWorker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void SpectrumWorker::Submit(SpectrumJob job) {
  {
    const std::lock_guard lock(mutex_);
    if (waiting_.size() >= kMostWaiting) {
      // A reference into the queue, so its flags must be read before pop_front destroys it.
      const SpectrumJob& dropped = waiting_.front();
      job.restart = job.restart || dropped.restart;
      job.picture = job.picture || dropped.picture;
      waiting_.pop_front();
    }
    waiting_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SpectrumWorker::Run() {
  for (;;) {
    SpectrumJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      // Tested before the queue, so jobs still waiting at destruction are discarded; one already
      // running finishes first.
      if (stopping_) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
    }
    Do(job);
  }
}

void SpectrumWorker::AverageFigures(std::size_t c, const SpectrumJob& job) {
  ConverterFigures& figures = *figures_[c];
  const bool averaged =
      job.averaging == Averaging::Linear || job.averaging == Averaging::Exponential;
  if (!averaged || !figures.resolved()) {
    figureAverages_[c].Restart();
    return;
  }
  const FigurePowers& p = figures.powers;
  // The five powers are averaged as if they were a five-bin spectrum; SetFigures must get them
  // back in this same order.
  const auto& sums = figureAverages_[c].Add(
      {p.fundamental, p.harmonics, p.noise, p.noiseAndDistortion, p.spur}, job.key);
  SetFigures(figures, {sums[0], sums[1], sums[2], sums[3], sums[4]});
}

void SpectrumWorker::Do(SpectrumJob& job) {
  for (std::size_t c = 0; c < 2; ++c) {
    if (job.restart) {
      averages_[c].Restart();
      figureAverages_[c].Restart();
    }
    averages_[c].Set(job.averaging, job.records);
    figureAverages_[c].Set(job.averaging, job.records);
    // An empty channel keeps its last spectrum, average and figures, so a job without samples can
    // still ask for a picture.
    if (job.samples[c].empty()) continue;
    last_[c] = analyzer_.Of(job.samples[c], job.perCount[c], job.rateHz, job.window);
    averages_[c].Add(last_[c].power, job.key);
    figures_[c] = FiguresOf(job.samples[c], job.perCount[c], job.rateHz, job.window, analyzer_);
    AverageFigures(c, job);
  }
  if (!job.picture || averages_[0].Count() == 0) return;
  SpectrumPicture picture;
  picture.binHz = last_[0].binHz;
  picture.averaged = averages_[0].Count();
  picture.unit = job.unit;
  for (std::size_t c = 0; c < 2; ++c) {
    ChannelPicture& channel = picture.channels[c];
    channel.name = job.names[c];
    channel.perCount = job.perCount[c];
    if (averages_[c].Count() == 0) continue;
    // The last record's spectrum supplies the bin width and window that go with the averaged
    // powers.
    Spectrum averaged = last_[c];
    averaged.power = averages_[c].Power();
    channel.levels.reserve(averaged.power.size());
    for (const double power : averaged.power) {
      channel.levels.push_back(LevelIn(power, job.unit, job.perCount[c]));
    }
    channel.figures = figures_[c];
    channel.peaks = HighestPeaks(averaged, job.peaks);
  }
  ready_(std::move(picture));
}

}  // namespace spectrum
