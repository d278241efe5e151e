// The worker that takes spectra off the loop's thread: what it averages and gives back.
#include "spectrum/spectrum_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>

namespace {

using spectrum::Averaging;
using spectrum::SpectrumJob;
using spectrum::SpectrumPicture;

constexpr std::size_t kSamples = 4096;

std::vector<double> SineRecord(double amplitude) {
  std::vector<double> x(kSamples);
  for (std::size_t i = 0; i < kSamples; ++i) {
    x[i] = static_cast<double>(std::lround(
        amplitude * std::sin(2 * std::numbers::pi * 100.0 * static_cast<double>(i) / kSamples)));
  }
  return x;
}

// Collects what the worker gives back, on the test's thread.
class Pictures {
 public:
  void Take(SpectrumPicture picture) {
    const std::lock_guard lock(mutex_);
    pictures_.push_back(std::move(picture));
    arrived_.notify_all();
  }
  SpectrumPicture Wait(std::size_t count) {
    std::unique_lock lock(mutex_);
    const bool arrived = arrived_.wait_for(lock, std::chrono::seconds(10),
                                           [&] { return pictures_.size() >= count; });
    EXPECT_TRUE(arrived) << "picture " << count << " never came";
    return arrived ? pictures_[count - 1] : SpectrumPicture{};
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<SpectrumPicture> pictures_;
};

SpectrumJob Job(double amplitude, Averaging averaging, bool picture, std::string key = "a") {
  SpectrumJob job;
  job.samples = {SineRecord(amplitude), SineRecord(amplitude / 2)};
  job.rateHz = 4096;
  job.key = std::move(key);
  job.window = spectrum::WindowFunction::FlatTop;
  job.averaging = averaging;
  job.records = 8;
  job.picture = picture;
  return job;
}

double FundamentalMeanSquare(const SpectrumPicture& picture) {
  const auto& figures = picture.channels[0].figures;
  return figures && figures->fundamental ? figures->fundamental->meanSquare : 0;
}

TEST(SpectrumWorkerTest, AveragesTheRecordsHandedInAndStartsAgainWhenTheyDiffer) {
  struct Case {
    Averaging averaging;
    double meanSquare;  // of 1000, 2000 and 3000-count sines
  };
  for (const Case c : {Case{Averaging::Linear, (1e6 + 4e6 + 9e6) / 2 / 3},
                       Case{Averaging::PeakHold, 9e6 / 2}, Case{Averaging::None, 9e6 / 2}}) {
    Pictures pictures;
    spectrum::SpectrumWorker worker([&](SpectrumPicture p) { pictures.Take(std::move(p)); });
    worker.Submit(Job(1000, c.averaging, false));
    worker.Submit(Job(2000, c.averaging, false));
    worker.Submit(Job(3000, c.averaging, true));
    const SpectrumPicture averaged = pictures.Wait(1);
    EXPECT_EQ(averaged.averaged, c.averaging == Averaging::None ? 1 : 3);
    EXPECT_NEAR(FundamentalMeanSquare(averaged) / c.meanSquare, 1, 0.002);
    EXPECT_EQ(averaged.channels[0].levels.size(), kSamples / 2 + 1);
    EXPECT_NEAR(averaged.binHz, 1, 1e-12);

    // Another rate, range or trigger: a new key, and the average holds this record alone.
    worker.Submit(Job(1000, c.averaging, true, "b"));
    const SpectrumPicture anew = pictures.Wait(2);
    EXPECT_EQ(anew.averaged, 1);
    EXPECT_NEAR(FundamentalMeanSquare(anew) / (1e6 / 2), 1, 0.002);

    // A picture of the averages so far adds nothing; a restart empties them first.
    SpectrumJob again = Job(2000, c.averaging, true, "b");
    again.samples = {};
    worker.Submit(again);
    EXPECT_EQ(pictures.Wait(3).averaged, 1);
    SpectrumJob restart = Job(2000, c.averaging, true, "b");
    restart.restart = true;
    worker.Submit(restart);
    EXPECT_NEAR(FundamentalMeanSquare(pictures.Wait(4)) / (4e6 / 2), 1, 0.002);
  }
}

TEST(SpectrumWorkerTest, GivesLevelsInTheUnitAskedForEachChannel) {
  Pictures pictures;
  spectrum::SpectrumWorker worker([&](SpectrumPicture p) { pictures.Take(std::move(p)); });
  SpectrumJob job = Job(2048, Averaging::None, true);
  job.perCount = {0.001, 0.002};
  job.unit = spectrum::LevelUnit::Dbfs;
  worker.Submit(job);
  const SpectrumPicture picture = pictures.Wait(1);
  // Full scale on INP1, half on INP2, whatever their volts per count.
  EXPECT_NEAR(picture.channels[0].levels[100], 0, 0.01);
  EXPECT_NEAR(picture.channels[1].levels[100], -6.02, 0.01);
  ASSERT_FALSE(picture.channels[0].peaks.empty());
  EXPECT_NEAR(picture.channels[0].peaks[0].frequencyHz, 100, 0.01);
}

TEST(SpectrumWorkerTest, StopsAtOnceWithRecordsStillWaiting) {
  Pictures pictures;
  const auto start = std::chrono::steady_clock::now();
  {
    spectrum::SpectrumWorker worker([&](SpectrumPicture p) { pictures.Take(std::move(p)); });
    for (int i = 0; i < 100; ++i) worker.Submit(Job(1000, Averaging::Linear, i == 99));
  }
  // At most the few records left waiting are done before it stops, not a hundred.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
