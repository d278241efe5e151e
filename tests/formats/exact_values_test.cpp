// A record's values are kept as they are, whatever their source: an average's fractions of a
// count, a 24-bit recording's, another tool's volts; every format but the results file writes
// them so that they read back, and a channel scaled from another tool's values is never taken
// for clipped.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <random>

#include "errors/runtime_error.h"
#include "formats/record_file.h"
#include "measurements/report.h"
#include "tests/support/temp_dir.h"

namespace {

using formats::Format;
using formats::RecordData;
using testing_support::TempDir;

constexpr std::pair<Format, const char*> kFloatFormats[] = {{Format::Sigrok, "x.sr"},
                                                            {Format::CsvComma, "x.csv"},
                                                            {Format::CsvSemicolon, "y.csv"},
                                                            {Format::Wav, "x.wav"}};

// An average of 16 records: counts in sixteenths, and an exponential one's in any fraction.
RecordData Averaged(std::mt19937& seed) {
  std::uniform_int_distribution<int> sixteenths(-2047 * 16, 2047 * 16);
  std::uniform_real_distribution<double> any(-2047, 2047);
  RecordData record;
  record.sampleRateHz = 50e3;
  for (int i = 0; i < 1000; ++i) {
    record.inp1.push_back(sixteenths(seed) / 16.0);
    record.inp2.push_back(any(seed));
  }
  return record;
}

// Fractions of a count back from every format: exactly from CSV, to float32's precision from
// .sr and WAV, in counts and in volts; a results file refuses them rather than round them.
TEST(ExactValuesTest, FractionsOfACountReadBackFromEveryFormat) {
  TempDir dir;
  std::mt19937 seed(17);
  const RecordData record = Averaged(seed);
  for (const formats::ChannelUnits units :
       {formats::ChannelUnits{}, formats::ChannelUnits{{{0.005, measurements::Unit::Volts},
                                                        {0.0123, measurements::Unit::Volts}}}}) {
    for (const auto& [format, name] : kFloatFormats) {
      const auto file = dir / name;
      formats::SaveRecordFile(QString::fromStdString(file.string()), record, units, format);
      const formats::ReadRecordFile read = formats::ReadRecord(file);
      ASSERT_TRUE(read.record) << name << ": " << read.problem.what;
      const bool csv = format == Format::CsvComma || format == Format::CsvSemicolon;
      for (std::size_t i = 0; i < record.inp1.size(); ++i) {
        // Sixteenths of a count are exact in float32 as counts; in volts, and any fraction,
        // within float32's 24 bits.
        const double floatStep = units[0].volts() ? 2047 * 1.2e-7 : 0;
        EXPECT_NEAR(read.record->inp1[i], record.inp1[i], csv ? 1e-9 : floatStep) << name << i;
        EXPECT_NEAR(read.record->inp2[i], record.inp2[i], csv ? 1e-9 : 2047 * 1.2e-7) << name;
      }
    }
    EXPECT_THROW(formats::SaveRecordFile(QString::fromStdString((dir / "x.txt").string()), record,
                                         units, Format::ResultsText),
                 errors::RuntimeError);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.txt"));
  }
}

// A 24-bit WAV of another tool: every code a sixteen-thousandth of a count (full scale is the
// converter's 2048 counts), none rounded to the converter's 12 bits.
TEST(ExactValuesTest, ATwentyFourBitWavKeepsItsBits) {
  TempDir dir;
  const auto file = dir / "deep.wav";
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  std::vector<int> frames;  // libsndfile's int is 32 bits: 24-bit codes in its top 24
  std::vector<int> codes;
  std::mt19937 seed(24);
  // Within the converter's -2047 .. 2048 counts, where nothing is held at an end.
  std::uniform_int_distribution<int> code(-2047 * 4096, 2047 * 4096);
  for (int i = 0; i < 4096; ++i) {
    codes.push_back(code(seed));
    frames.push_back(codes.back() * 256);
    frames.push_back(-codes.back() * 256);
  }
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(sf_writef_int(sound, frames.data(), 4096), 4096);
  sf_close(sound);
  const formats::ReadRecordFile read = formats::ReadRecord(file);
  ASSERT_TRUE(read.record) << read.problem.what;
  ASSERT_EQ(read.record->inp1.size(), 4096u);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    ASSERT_EQ(read.record->inp1[i], codes[i] / 4096.0) << i;
    ASSERT_EQ(read.record->inp2[i], -codes[i] / 4096.0) << i;
  }
  // And on through every format that keeps floats, to the same bits.
  for (const auto& [format, name] : kFloatFormats) {
    const auto copy = dir / name;
    formats::SaveRecordFile(QString::fromStdString(copy.string()), *read.record, read.units,
                            format);
    const formats::ReadRecordFile back = formats::ReadRecord(copy);
    ASSERT_TRUE(back.record) << name << ": " << back.problem.what;
    EXPECT_EQ(back.record->inp1, read.record->inp1) << name;
  }
}

// Another tool's floats scaled to counts touch neither of the converter's ends: whichever way
// their largest magnitude points, the channel is no clipped one, and keeps its peak-to-peak.
TEST(ExactValuesTest, AScaledChannelIsNeverClipped) {
  TempDir dir;
  for (const double sign : {1.0, -1.0}) {
    const auto file = dir / "f.wav";
    SF_INFO info{};
    info.samplerate = 10000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> values;
    for (int i = 0; i < 1000; ++i) {
      // A sine with a spike: the largest magnitude is the spike's, positive or negative.
      values.push_back(static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * i / 50) +
                                          (i == 500 ? sign * 1.2 : 0)));
    }
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sound, nullptr);
    sf_writef_float(sound, values.data(), 1000);
    sf_close(sound);
    const formats::ReadRecordFile read = formats::ReadRecord(file);
    ASSERT_TRUE(read.record) << read.problem.what;
    const auto report = measurements::MeasureRecord(read.record->inp1, read.record->inp2,
                                                    read.record->sampleRateHz, read.units);
    EXPECT_FALSE(report.channels[0].clipped) << sign;
    ASSERT_TRUE(report.channels[0].peakToPeak) << sign;
    // The spike and the sine's far peak: 1.2 + 0.3 V (its samples miss the peak by 0.2 %).
    EXPECT_NEAR(*report.channels[0].peakToPeak * read.units[0].perCount, 1.5, 1e-3) << sign;
  }
}

}  // namespace
