// oscyloskop-record on files longer than the card's memory: every sample from --from on is
// measured, transformed and converted; only a replay through the card, and a results file, are
// held to its 32768 samples.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "formats/record_file.h"
#include "tests/support/temp_dir.h"

namespace {

using formats::Format;
using testing_support::ReadAll;
using testing_support::TempDir;

constexpr std::size_t kSamples = 100000;  // three times the card's memory and more

// INP1 steps from -300 to +700 counts at sample 50000 (with a sawtooth of +-50 on it), INP2 is a
// square of 1000 samples whose duty cycle goes from 25 % to 75 % at sample 40000: the first
// 32768 samples alone, or any part of them, have other means than the whole.
formats::RecordData LongRecord() {
  formats::RecordData record;
  record.sampleRateHz = 1e6;
  for (std::size_t i = 0; i < kSamples; ++i) {
    record.inp1.push_back((i < 50000 ? -300.0 : 700.0) + static_cast<double>((i * 37) % 101) - 50);
    record.inp2.push_back(i % 1000 < (i < 40000 ? 250u : 750u) ? 900.0 : -900.0);
  }
  return record;
}

double MeanFrom(const std::vector<double>& values, std::size_t from) {
  return std::accumulate(values.begin() + static_cast<std::ptrdiff_t>(from), values.end(), 0.0) /
         static_cast<double>(values.size() - from);
}

struct ToolRun {
  int status = -1;
  std::string out, errors;
};

// The tool as a user runs it, with its own default of the whole file.
ToolRun Tool(const TempDir& dir, const std::string& arguments) {
  const std::string command =
      "XDG_CONFIG_HOME='" + (dir / "config").string() + "' '" + RECORD_TOOL_PATH + "' " +
      arguments + " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
  const int status = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadAll(dir / "out.txt");
  run.errors = ReadAll(dir / "err.txt");
  return run;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream row(line);
  for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
  return fields;
}

struct LongCase {
  const char* name;
  Format format;
  const char* file;
  std::size_t from;
};

class LongRecordTest : public testing::TestWithParam<LongCase> {
 protected:
  void SetUp() override {
    file = dir / GetParam().file;
    formats::SaveRecordFile(QString::fromStdString(file.string()), record, {}, GetParam().format);
  }
  std::string FromOption() const {
    return GetParam().from > 0 ? " --from " + std::to_string(GetParam().from) : "";
  }

  TempDir dir;
  const formats::RecordData record = LongRecord();
  std::filesystem::path file;
};

// Measured whole: the samples counted from --from to the end and both channels' means those of
// every one of them, as summed here; nothing said to be left out.
TEST_P(LongRecordTest, MeasuresEverySampleFromWhereItStarts) {
  const std::size_t from = GetParam().from;
  const ToolRun run = Tool(dir, "measure --csv" + FromOption() + " '" + file.string() + "'");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  std::istringstream lines(run.out);
  std::string header, values;
  std::getline(lines, header);
  std::getline(lines, values);
  const std::vector<std::string> names = Fields(header), numbers = Fields(values);
  ASSERT_EQ(names.size(), numbers.size()) << header << "\n" << values;
  const auto column = [&](const std::string& name) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (names[k] == name) return std::stod(numbers[k]);
    }
    ADD_FAILURE() << "no column " << name << " in " << header;
    return 0.0;
  };
  EXPECT_EQ(column("samples"), static_cast<double>(kSamples - from));
  const double inp1 = MeanFrom(record.inp1, from), inp2 = MeanFrom(record.inp2, from);
  EXPECT_NEAR(column("INP1 mean [counts]"), inp1, 1e-6 * std::fabs(inp1));
  EXPECT_NEAR(column("INP2 mean [counts]"), inp2, 1e-6 * std::fabs(inp2));
}

// The spectrum is the whole record's transform: a bin for each of 0 .. N/2 of the samples taken.
TEST_P(LongRecordTest, TransformsEverySampleFromWhereItStarts) {
  const ToolRun run = Tool(dir, "spectrum --bins" + FromOption() + " '" + file.string() + "'");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const auto lines = static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
  EXPECT_EQ(lines, 1 + (kSamples - GetParam().from) / 2 + 1);  // the header, then the bins
}

INSTANTIATE_TEST_SUITE_P(Formats, LongRecordTest,
                         testing::Values(LongCase{"Csv", Format::CsvComma, "long.csv", 0},
                                         LongCase{"CsvSemicolonFrom", Format::CsvSemicolon,
                                                  "long.csv", 20000},
                                         LongCase{"Wav", Format::Wav, "long.wav", 0},
                                         LongCase{"WavFrom", Format::Wav, "long.wav", 20000},
                                         LongCase{"Sigrok", Format::Sigrok, "long.sr", 0},
                                         LongCase{"SigrokFrom", Format::Sigrok, "long.sr", 90001}),
                         [](const auto& info) { return std::string(info.param.name); });

// convert writes every sample to the formats that hold them; a results file is the card's
// record, so more than 32768 samples are refused with the --from that takes the file's last
// 32768, and that part converts.
TEST(LongRecordConvertTest, KeepsEverySampleAndRefusesAResultsFileTooLong) {
  TempDir dir;
  const formats::RecordData record = LongRecord();
  const auto in = dir / "long.wav";
  formats::SaveRecordFile(QString::fromStdString(in.string()), record, {}, Format::Wav);
  for (const char* name : {"a.csv", "a.sr", "a.wav"}) {
    const ToolRun run = Tool(dir, "convert '" + in.string() + "' '" + (dir / name).string() + "'");
    ASSERT_EQ(run.status, 0) << name << ": " << run.errors;
    EXPECT_EQ(run.errors, "") << name;
    const formats::ReadRecordFile back =
        formats::ReadRecord(dir / name, {}, formats::ReadOptions{{}, 0, formats::kAllSamples});
    ASSERT_TRUE(back.record) << name << ": " << back.problem.what;
    EXPECT_EQ(back.record->inp1, record.inp1) << name;
    EXPECT_EQ(back.record->inp2, record.inp2) << name;
  }

  const auto txt = dir / "a.txt";
  for (const std::size_t from : {std::size_t{0}, std::size_t{20000}}) {
    const ToolRun run = Tool(
        dir, "convert '" + in.string() + "' '" + txt.string() + "' --from " + std::to_string(from));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "oscyloskop-record: " + txt.string() + ": the record has " +
                              std::to_string(kSamples - from) +
                              " samples, more than the 32768 a results file (.txt) holds (the "
                              "card's memory): save it as .csv, .sr or .wav, or take the file's "
                              "last 32768 with --from 67232\n");
    EXPECT_FALSE(std::filesystem::exists(txt));
  }
  const ToolRun last =
      Tool(dir, "convert '" + in.string() + "' '" + txt.string() + "' --from 67232");
  ASSERT_EQ(last.status, 0) << last.errors;
  const formats::ReadRecordFile back = formats::ReadRecord(txt);
  ASSERT_TRUE(back.record) << back.problem.what;
  EXPECT_EQ(back.record->inp1, std::vector<double>(record.inp1.begin() + 67232, record.inp1.end()));
  EXPECT_EQ(back.record->inp2, std::vector<double>(record.inp2.begin() + 67232, record.inp2.end()));
}

// A replay plays through the card's memory: 32768 samples from --from, whatever the caller asks
// for, and the notice says where the file was cut and why; oscyloskop-capture says it so.
TEST(LongRecordReplayTest, IsCutToTheCardsMemoryAndSaysSo) {
  TempDir dir;
  const formats::RecordData record = LongRecord();
  const auto file = dir / "long.csv";
  formats::SaveRecordFile(QString::fromStdString(file.string()), record, {}, Format::CsvComma);
  std::string why;
  const auto replay =
      formats::ReadReplay(file, {}, formats::ReadOptions{{}, 20000, formats::kAllSamples}, why);
  ASSERT_TRUE(replay) << why;
  ASSERT_EQ(replay->samples.size(), 32768u);
  for (std::size_t i = 0; i < replay->samples.size(); ++i) {
    ASSERT_EQ(replay->samples[i].channel1, record.inp1[20000 + i]) << i;
    ASSERT_EQ(replay->samples[i].channel2, record.inp2[20000 + i]) << i;
  }
  EXPECT_EQ(replay->notices,
            std::vector<std::string>{"the file has 100000 samples: 20000 to 52767 are taken (the "
                                     "card's memory holds 32768), 47232 left out (--from chooses "
                                     "where to start)"});

  const std::string command = "XDG_CONFIG_HOME='" + (dir / "config").string() + "' '" +
                              CAPTURE_TOOL_PATH + "' --simulate --replay '" + file.string() +
                              "' --count 1 --output '" + (dir / "captured").string() +
                              "' >/dev/null 2>'" + (dir / "err.txt").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string errors = ReadAll(dir / "err.txt");
  EXPECT_EQ(errors.substr(0, errors.find('\n')),
            "oscyloskop-capture: " + file.string() +
                ": the file has 100000 samples: 0 to 32767 are taken (the card's memory holds "
                "32768), 67232 left out (--from chooses where to start)");
}

}  // namespace
