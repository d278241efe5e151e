// The record log keeps each record in the units it was taken with, and its measurements log
// never has rows under a header of other units.
#include "capture/record_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

#include "card/control_word.h"
#include "errors/runtime_error.h"
#include "tests/support/temp_dir.h"

namespace {

using measurements::ValueUnit;
using testing_support::TempDir;

// 1024 samples: INP1 a 1000-count sine, INP2 a 500-count square, of `period` samples.
capture::KeptRecord Taken(std::optional<formats::ChannelUnits> units, double period = 128) {
  capture::KeptRecord record;
  record.settings = acquisition::RecordSettingsOf(card::StartKonfig(127, 7, 1), 1023, {});
  record.data.sampleRateHz = record.settings.sampleRateHz;
  for (std::size_t i = 0; i < 1024; ++i) {
    record.data.inp1.push_back(static_cast<std::int32_t>(
        std::lround(1000 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / period))));
    record.data.inp2.push_back(std::fmod(static_cast<double>(i), period) < period / 2 ? 500 : -500);
  }
  record.units = units;
  return record;
}

const formats::ChannelUnits kRangeOn{ValueUnit{0.005, measurements::Unit::Volts},
                                     ValueUnit{0.005, measurements::Unit::Volts}};
const formats::ChannelUnits kRangeOff{ValueUnit{0.0025, measurements::Unit::Volts},
                                      ValueUnit{0.0025, measurements::Unit::Volts}};

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(testing_support::ReadAll(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A column of the measurements log by its name, on the row after the header `header`.
double Column(const std::string& header, const std::string& row, const std::string& name) {
  const auto split = [](const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    return fields;
  };
  const auto names = split(header), values = split(row);
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] == name) return std::stod(values.at(k));
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

TEST(RecordLogTest, EachRecordIsKeptInTheUnitsItWasTakenWith) {
  TempDir dir;
  {
    capture::RecordLog log({dir.path(), formats::Format::CsvComma, dir / "pomiary.csv", kRangeOn});
    log.Keep(Taken(kRangeOn));
    log.Keep(Taken(kRangeOff));                // "zakres nap. wej." unticked between the two
    log.Keep(Taken(formats::ChannelUnits{}));  // the calibration cleared: counts
    log.Drain();
    ASSERT_FALSE(log.Failure()) << log.Failure()->reason;
  }
  // Each file reads back to the same counts, in its own units.
  for (const char* name : {"rekord-000001.csv", "rekord-000002.csv", "rekord-000003.csv"}) {
    const formats::ReadRecordFile read = formats::ReadRecord(dir / name);
    ASSERT_TRUE(read.record) << name << ": " << read.problem.what;
    EXPECT_EQ(read.record->inp1, Taken({}).data.inp1) << name;
  }
  EXPECT_NE(testing_support::ReadAll(dir / "rekord-000002.csv").find("(0.0025 V/count)"),
            std::string::npos);
  // INP2's +-500 counts: 2.5 V with the range on, 1.25 V off, 500 counts with no calibration;
  // the counts row stands under a header of its own.
  const auto lines = Lines(dir / "pomiary.csv");
  ASSERT_EQ(lines.size(), 5u) << testing_support::ReadAll(dir / "pomiary.csv");
  EXPECT_DOUBLE_EQ(Column(lines[0], lines[1], "INP2 maximum [V]"), 2.5);
  EXPECT_DOUBLE_EQ(Column(lines[0], lines[2], "INP2 maximum [V]"), 1.25);
  EXPECT_EQ(lines[3].rfind("record,time,", 0), 0u);
  EXPECT_DOUBLE_EQ(Column(lines[3], lines[4], "INP2 maximum [counts]"), 500);
}

TEST(RecordLogTest, AppendingInOtherUnitsStartsWithAHeader) {
  TempDir dir;
  {
    capture::RecordLog log({dir.path(), formats::Format::Wav, dir / "pomiary.csv", {}});
    log.Keep(Taken(std::nullopt));  // counts, the log's own units
    log.Drain();
  }
  {
    capture::RecordLog log({dir.path(), formats::Format::Wav, dir / "pomiary.csv", kRangeOn});
    log.Keep(Taken(std::nullopt));  // volts now
    log.Keep(Taken(std::nullopt));
    log.Drain();
  }
  const auto lines = Lines(dir / "pomiary.csv");
  ASSERT_EQ(lines.size(), 5u) << testing_support::ReadAll(dir / "pomiary.csv");
  EXPECT_NE(lines[0].find("INP1 minimum [counts]"), std::string::npos);
  EXPECT_NE(lines[2].find("INP1 minimum [V]"), std::string::npos);
  EXPECT_EQ(lines[3].rfind("2,", 0), 0u);
  EXPECT_EQ(lines[4].rfind("3,", 0), 0u);
}

}  // namespace

namespace {

// Through a writer the test holds: records queue while it waits, those past the queue are
// dropped and counted, the numbers go on after the folder's highest, and a failing write is
// named with its file and stops the writing.
TEST(RecordLogTest, QueueDropsNumbersAndFailuresThroughAnInjectedWriter) {
  TempDir dir;
  dir.Write("rekord-000041.sr", "");
  dir.Write("rekord-000007.csv", "");
  dir.Write("rekord-x.sr", "");
  std::mutex gate;
  std::unique_lock held(gate);
  std::atomic<bool> entered{false};
  std::vector<std::string> written;
  capture::LogSettings settings{dir.path(), formats::Format::Sigrok, std::nullopt, {}, 3, {}};
  settings.write = [&](const std::filesystem::path& file, const formats::RecordData&,
                       const formats::ChannelUnits&, formats::Format) {
    entered = true;
    std::lock_guard wait(gate);  // until the test lets the writer go
    if (file.filename() == "rekord-000047.sr") throw std::runtime_error("Disk full");
    written.push_back(file.filename().string());
  };
  capture::RecordLog log(settings);
  EXPECT_TRUE(log.Keep(Taken(std::nullopt)));  // 42, taken by the writer, held at the gate
  while (!entered) std::this_thread::yield();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(log.Keep(Taken(std::nullopt)));  // 43..45 queued
  EXPECT_FALSE(log.Keep(Taken(std::nullopt)));  // 46: the queue of 3 is full, dropped
  held.unlock();
  log.Drain();
  EXPECT_EQ(written, (std::vector<std::string>{"rekord-000042.sr", "rekord-000043.sr",
                                               "rekord-000044.sr", "rekord-000045.sr"}));
  EXPECT_EQ(log.Taken(), 5u);
  EXPECT_EQ(log.Written(), 4u);
  EXPECT_EQ(log.Dropped(), 1u);
  EXPECT_FALSE(log.Failure());

  EXPECT_TRUE(log.Keep(Taken(std::nullopt)));  // 47 fails
  log.Drain();
  ASSERT_TRUE(log.Failure());
  EXPECT_EQ(log.Failure()->file, dir / "rekord-000047.sr");
  EXPECT_EQ(log.Failure()->reason, "Disk full");
  EXPECT_FALSE(log.Keep(Taken(std::nullopt)));  // nothing more after a failure
  EXPECT_EQ(log.Dropped(), 2u);
}

}  // namespace

namespace {

// With the spectrum asked for, each row gains the channels' fundamentals and converter figures.
TEST(RecordLogTest, TheSpectrumColumnsFollowTheMeasurements) {
  TempDir dir;
  capture::LogSettings settings{dir.path(), formats::Format::CsvComma, dir / "pomiary.csv", {}};
  settings.spectrum = true;
  {
    capture::RecordLog log(settings);
    log.Keep(Taken(std::nullopt, 64));
    log.Keep(Taken(std::nullopt, 128));
    log.Drain();
  }
  const auto lines = Lines(dir / "pomiary.csv");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(",INP1 fundamental [Hz],INP1 fundamental [dBFS],INP1 THD [dB],INP1 "
                          "THD+N [dB],INP1 SNR [dB],INP1 SINAD [dB],INP1 SFDR [dB],INP1 ENOB "
                          "[bits],INP2 fundamental [Hz]"),
            std::string::npos)
      << lines[0];
  // A 1000-count sine of 64 samples a period at 1 kHz: 15.625 Hz, -6.2 dBFS, a pure tone.
  EXPECT_NEAR(Column(lines[0], lines[1], "INP1 fundamental [Hz]"), 1000.0 / 64, 0.1);
  EXPECT_NEAR(Column(lines[0], lines[1], "INP1 fundamental [dBFS]"), 20 * std::log10(1000.0 / 2048),
              0.05);
  EXPECT_LT(Column(lines[0], lines[1], "INP1 THD [dB]"), -60);
  EXPECT_GT(Column(lines[0], lines[1], "INP1 ENOB [bits]"), 9);
  // Eight periods are enough for the fit to tell the harmonics from the fundamental.
  EXPECT_NEAR(Column(lines[0], lines[2], "INP1 fundamental [Hz]"), 1000.0 / 128, 1e-4);
  EXPECT_LT(Column(lines[0], lines[2], "INP1 THD [dB]"), -60);
  EXPECT_GT(Column(lines[0], lines[2], "INP1 ENOB [bits]"), 9);
}

}  // namespace

namespace {

// Record numbers of any number of digits; other names are no record's.
TEST(RecordNumberTest, AnyNumberOfDigitsIsARecordsNumber) {
  struct Case {
    const char* name;
    std::optional<std::size_t> number;
  };
  const Case cases[] = {{"rekord-000001.sr", 1},
                        {"rekord-999999.csv", 999999},
                        {"rekord-1000000.sr", 1000000},
                        {"rekord-12", 12},
                        {"rekord-99999999999999999999999.wav", capture::kMostRecordNumber},
                        {"rekord-.sr", std::nullopt},
                        {"rekord-12a.sr", std::nullopt},
                        {"Rekord-000001.sr", std::nullopt},
                        {"pomiary.csv", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(capture::RecordNumberOf(c.name), c.number) << c.name;
}

// A folder where a run before went past six digits: the next record numbers on after the
// highest, and neither file is touched.
TEST(RecordNumberTest, NumbersOnPastSixDigitsWithoutOverwriting) {
  TempDir dir;
  dir.Write("rekord-999999.sr", "kept 999999");
  dir.Write("rekord-1000000.sr", "kept 1000000");
  {
    capture::RecordLog log({dir.path(), formats::Format::Sigrok, std::nullopt});
    log.Keep(Taken(std::nullopt));
    log.Drain();
    ASSERT_FALSE(log.Failure()) << log.Failure()->reason;
  }
  EXPECT_EQ(testing_support::ReadAll(dir / "rekord-999999.sr"), "kept 999999");
  EXPECT_EQ(testing_support::ReadAll(dir / "rekord-1000000.sr"), "kept 1000000");
  const formats::ReadRecordFile read = formats::ReadRecord(dir / "rekord-1000001.sr");
  ASSERT_TRUE(read.record) << read.problem.what;
  EXPECT_EQ(read.record->inp1, Taken({}).data.inp1);
  // Nothing else was left in the folder (no temporary).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

// A file made under the next record's name after the log looked at the folder is not
// overwritten: the write fails and says so.
TEST(RecordNumberTest, AFileThatAppearsMeanwhileIsNotOverwritten) {
  TempDir dir;
  capture::RecordLog log({dir.path(), formats::Format::CsvComma, std::nullopt});
  dir.Write("rekord-000001.csv", "someone else's");
  log.Keep(Taken(std::nullopt));
  log.Drain();
  ASSERT_TRUE(log.Failure());
  EXPECT_EQ(log.Failure()->file, dir / "rekord-000001.csv");
  EXPECT_EQ(log.Failure()->reason, "File already exists");
  EXPECT_EQ(testing_support::ReadAll(dir / "rekord-000001.csv"), "someone else's");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A number too high to go on from is refused when the log opens, naming the file.
TEST(RecordNumberTest, ANumberTooHighToGoOnFromIsRefused) {
  TempDir dir;
  dir.Write("rekord-99999999999999999999999.sr", "");
  try {
    capture::RecordLog log({dir.path(), formats::Format::Sigrok, std::nullopt});
    ADD_FAILURE() << "opened";
  } catch (const errors::RuntimeError& error) {
    EXPECT_NE(
        std::string(error.what()).find("rekord-99999999999999999999999.sr is numbered too high"),
        std::string::npos)
        << error.what();
  }
}

}  // namespace
