// Both channels' spectra of records taken on a thread of its own, so that the acquisition loop
// never waits for them: each record handed in goes into the channels' averages, and when asked
// the averages come back as levels in a unit, with each channel's converter figures and peaks.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "spectrum/converter_figures.h"
#include "spectrum/levels.h"
#include "spectrum/spectrum.h"
#include "spectrum/spectrum_average.h"

namespace spectrum {

struct SpectrumJob {
  // The record's two channels in counts (an average of records has fractions), or one trace
  // taken of them in samples[0] with samples[1] left empty; both empty when nothing is to be
  // added (a picture of the averages so far).
  std::array<std::vector<double>, 2> samples;
  std::array<double, 2> perCount{1, 1};
  std::array<std::string, 2> names{"INP1", "INP2"};
  double rateHz = 0;
  std::string key;  // records with the same key may be averaged together
  WindowFunction window = WindowFunction::BlackmanHarris;
  Averaging averaging = Averaging::None;
  int records = 8;
  bool restart = false;  // start the averages again before this record
  bool picture = false;  // give the averages back after this record
  LevelUnit unit = LevelUnit::Dbfs;
  std::size_t peaks = 5;
};

// A channel with no records averaged has no levels.
struct ChannelPicture {
  std::string name;
  double perCount = 1;
  std::vector<double> levels;  // bins 0 .. N/2 in the job's unit
  // Of the last record; with linear or exponential averaging, made of the averaged powers of
  // the records whose figures held since the last that were withheld.
  std::optional<ConverterFigures> figures;
  std::vector<Peak> peaks;
};

struct SpectrumPicture {
  std::array<ChannelPicture, 2> channels;
  double binHz = 0;
  int averaged = 0;
  LevelUnit unit = LevelUnit::Dbfs;
};

class SpectrumWorker {
 public:
  // `ready` is called on the worker's thread with each picture asked for.
  explicit SpectrumWorker(std::function<void(SpectrumPicture)> ready);
  ~SpectrumWorker();
  SpectrumWorker(const SpectrumWorker&) = delete;
  SpectrumWorker& operator=(const SpectrumWorker&) = delete;

  // Never waits for the work: when records come faster than their spectra, the oldest waiting
  // record is left out of the averages (its requests carried on to the next).
  void Submit(SpectrumJob job);

  static constexpr std::size_t kMostWaiting = 4;

 private:
  void Run();
  void Do(SpectrumJob& job);
  // Puts the record's resolved figures into the channel's average of figure powers.
  void AverageFigures(std::size_t channel, const SpectrumJob& job);

  std::function<void(SpectrumPicture)> ready_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SpectrumJob> waiting_;
  bool stopping_ = false;
  // Touched only on the worker's thread.
  SpectrumAnalyzer analyzer_;
  std::array<SpectrumAverage, 2> averages_;
  std::array<SpectrumAverage, 2> figureAverages_;
  std::array<Spectrum, 2> last_;
  std::array<std::optional<ConverterFigures>, 2> figures_;
  std::thread thread_;  // last: started once everything above is made
};

}  // namespace spectrum
