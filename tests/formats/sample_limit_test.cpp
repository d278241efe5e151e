// The part of a file each reader takes: from ReadOptions::from on, ReadOptions::most at most
// (the card's 32768 unless asked otherwise), the rest counted and said; and the results file,
// the card's own record, never written longer than its memory.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "errors/runtime_error.h"
#include "formats/record_file.h"
#include "tests/support/temp_dir.h"

namespace {

using formats::Format;
using formats::ReadOptions;
using testing_support::TempDir;

constexpr std::size_t kSamples = 40000;

// Every sample a value of its own on each channel, so that a sample taken from the wrong place
// shows.
formats::RecordData Record(std::size_t samples) {
  formats::RecordData record;
  record.sampleRateHz = 1e6;
  for (std::size_t i = 0; i < samples; ++i) {
    record.inp1.push_back(static_cast<double>((i * 13) % 4001) - 2000);
    record.inp2.push_back(static_cast<double>((i * 7) % 3001) - 1500);
  }
  return record;
}

struct FileCase {
  const char* name;
  Format format;
  const char* file;
};

struct PartCase {
  const char* name;
  std::size_t from, most;
  std::size_t taken;
  std::vector<std::string> notices;
};

class SampleLimitTest : public testing::TestWithParam<std::tuple<FileCase, PartCase>> {};

TEST_P(SampleLimitTest, EachReaderTakesThePartAskedForAndSaysWhatItLeftOut) {
  const auto& [file, part] = GetParam();
  TempDir dir;
  const formats::RecordData record = Record(kSamples);
  const auto path = dir / file.file;
  formats::SaveRecordFile(QString::fromStdString(path.string()), record, {}, file.format);
  const formats::ReadRecordFile read =
      formats::ReadRecord(path, {}, ReadOptions{{}, part.from, part.most});
  ASSERT_TRUE(read.record) << read.problem.what;
  ASSERT_EQ(read.record->inp1.size(), part.taken);
  ASSERT_EQ(read.record->inp2.size(), part.taken);
  for (std::size_t i = 0; i < part.taken; ++i) {
    ASSERT_EQ(read.record->inp1[i], record.inp1[part.from + i]) << i;
    ASSERT_EQ(read.record->inp2[i], record.inp2[part.from + i]) << i;
  }
  EXPECT_EQ(read.notices, part.notices);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, SampleLimitTest,
    testing::Combine(
        testing::Values(FileCase{"Csv", Format::CsvComma, "r.csv"},
                        FileCase{"CsvSemicolon", Format::CsvSemicolon, "r.csv"},
                        FileCase{"Wav", Format::Wav, "r.wav"},
                        FileCase{"Sigrok", Format::Sigrok, "r.sr"}),
        testing::Values(
            PartCase{"TheCardsMemory",
                     0,
                     formats::kMostSamples,
                     32768,
                     {"the file has 40000 samples: 0 to 32767 are taken (the card's memory holds "
                      "32768), 7232 left out (--from chooses where to start)"}},
            PartCase{"AllFrom", 100, formats::kAllSamples, kSamples - 100, {}},
            PartCase{"SomeFrom",
                     100,
                     1000,
                     1000,
                     {"the file has 40000 samples: 100 to 1099 are taken (1000 at most), 38900 "
                      "left out (--from chooses where to start)"}},
            PartCase{"TheEndWithinTheCardsMemory", 39990, formats::kMostSamples, 10, {}})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// The results file holds the card's memory and no more, which is all its reader takes back: a
// longer record is refused with what holds it, never cut; what it holds, its reader takes in part.
TEST(ResultsFileLimitTest, HoldsTheCardsMemoryAndNoMore) {
  TempDir dir;
  EXPECT_FALSE(formats::RecordBytes(Record(32768), {}, Format::ResultsText).isEmpty());
  try {
    formats::SaveRecordFile(QString::fromStdString((dir / "long.txt").string()), Record(32769), {},
                            Format::ResultsText);
    ADD_FAILURE() << "a results file of 32769 samples was written";
  } catch (const errors::RuntimeError& error) {
    EXPECT_STREQ(error.what(),
                 "the record has 32769 samples, more than the 32768 a results file (.txt) holds "
                 "(the card's memory): save it as .csv, .sr or .wav");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "long.txt"));

  const formats::RecordData record = Record(30000);
  const auto file = dir / "r.txt";
  formats::SaveRecordFile(QString::fromStdString(file.string()), record, {}, Format::ResultsText);
  const formats::ReadRecordFile read = formats::ReadRecord(file, {}, ReadOptions{{}, 200, 1000});
  ASSERT_TRUE(read.record) << read.problem.what;
  EXPECT_EQ(read.record->inp1,
            std::vector<double>(record.inp1.begin() + 200, record.inp1.begin() + 1200));
  EXPECT_EQ(read.notices, std::vector<std::string>{
                              "the file has 30000 samples: 200 to 1199 are taken (1000 at most), "
                              "28800 left out (--from chooses where to start)"});
}

}  // namespace
