// Every writer's file is one the program's own reader takes back to the same record: factors
// of any magnitude, rates that are no whole hertz, a record of one sample; and what no file can
// keep is refused, by the writer and by the readers.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "errors/runtime_error.h"
#include "formats/record_file.h"
#include "formats/sigrok_session.h"
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"

namespace {

using formats::Format;
using formats::ReadRecordFile;
using formats::RecordData;
using testing_support::TempDir;

constexpr std::pair<Format, const char*> kFormats[] = {{Format::Sigrok, "w.sr"},
                                                       {Format::CsvComma, "w.csv"},
                                                       {Format::CsvSemicolon, "w.csv"},
                                                       {Format::Wav, "w.wav"},
                                                       {Format::ResultsText, "w.txt"}};

// Written in `format` with `units`, and read back.
ReadRecordFile RoundTrip(const TempDir& dir, const RecordData& record,
                         const formats::ChannelUnits& units, Format format, const char* name) {
  const auto file = dir / name;
  formats::SaveRecordFile(QString::fromStdString(file.string()), record, units, format);
  return formats::ReadRecord(file);
}

bool HasFractions(const RecordData& record) {
  for (const auto* channel : {&record.inp1, &record.inp2}) {
    for (const double value : *channel) {
      if (value != std::round(value)) return true;
    }
  }
  return false;
}

// Written in every format and read back: the same values, to float32's precision where a format
// keeps floats (and a value that close to a whole count is that count), the same factors (CSV
// writes them to 10 digits); a results file refuses a record with fractions of a count.
void ExpectReadBackFromEveryFormat(const TempDir& dir, const RecordData& record,
                                   const formats::ChannelUnits& units) {
  for (const auto& [format, name] : kFormats) {
    SCOPED_TRACE(name);
    if (format == Format::ResultsText && HasFractions(record)) {
      EXPECT_THROW(RoundTrip(dir, record, units, format, name), errors::RuntimeError);
      continue;
    }
    const ReadRecordFile back = RoundTrip(dir, record, units, format, name);
    ASSERT_TRUE(back.record) << back.problem.what;
    for (std::size_t c = 0; c < 2; ++c) {
      const auto& written = c == 0 ? record.inp1 : record.inp2;
      const auto& read = c == 0 ? back.record->inp1 : back.record->inp2;
      ASSERT_EQ(read.size(), written.size());
      for (std::size_t i = 0; i < read.size(); ++i) {
        ASSERT_NEAR(read[i], written[i], 4e-7 * std::max(1.0, std::fabs(written[i]))) << i;
      }
      if (format != Format::ResultsText) {
        EXPECT_NEAR(back.units[c].perCount, units[c].perCount, units[c].perCount * 1e-9);
      }
    }
  }
}

// A float WAV of another tool: a sine of amplitude `largest` on both channels.
std::filesystem::path FloatWav(const TempDir& dir, double largest) {
  const auto file = dir / "float.wav";
  SF_INFO info{};
  info.samplerate = 1000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  std::vector<float> frames;
  for (int i = 0; i < 200; ++i) {
    const double v = largest * std::sin(2 * std::numbers::pi * i / 50);
    frames.push_back(static_cast<float>(v));
    frames.push_back(static_cast<float>(-v));
  }
  sf_writef_float(sound, frames.data(), 200);
  sf_close(sound);
  return file;
}

// Values of any magnitude a calibration can carry are read with a factor every writer keeps;
// beyond it the reader refuses them rather than write a file it would refuse.
TEST(WrittenFilesTest, ValuesOfAnyMagnitudeReadBackFromEveryFormat) {
  TempDir dir;
  for (const double largest : {1e-15, 1e-10, 2e-9, 1e-3, 1e3, 2e9, 3e9}) {
    SCOPED_TRACE(largest);
    const ReadRecordFile read = formats::ReadRecord(FloatWav(dir, largest));
    if (largest / 2000 > 1e6) {
      ASSERT_FALSE(read.record);
      EXPECT_NE(read.problem.what.find("the largest unit per count a record can have"),
                std::string::npos)
          << read.problem.what;
      continue;
    }
    ASSERT_TRUE(read.record) << read.problem.what;
    for (const auto& unit : read.units) {
      EXPECT_GE(unit.perCount, 1e-12);
      EXPECT_LE(unit.perCount, 1e6);
    }
    ExpectReadBackFromEveryFormat(dir, *read.record, read.units);
  }
}

// The rate read back is the rate written, whole hertz or not, for one sample as for many.
TEST(WrittenFilesTest, EveryFormatKeepsTheRateOfAnyRecord) {
  TempDir dir;
  for (const double rate : {0.25, 2.5, 1.0, 44100.0, 1234567.5, 1e9}) {
    for (const std::size_t samples : {std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
      RecordData record;
      record.sampleRateHz = rate;
      for (std::size_t i = 0; i < samples; ++i) {
        record.inp1.push_back(static_cast<std::int32_t>(i % 50) - 25);
        record.inp2.push_back(static_cast<std::int32_t>(i % 7));
      }
      for (const auto& [format, name] : kFormats) {
        const ReadRecordFile back = RoundTrip(dir, record, {}, format, name);
        ASSERT_TRUE(back.record) << name << " " << rate << " " << samples << ": "
                                 << back.problem.what;
        EXPECT_EQ(back.record->sampleRateHz, rate) << name << " " << samples << " samples";
        EXPECT_EQ(back.record->inp1, record.inp1) << name;
      }
    }
  }
}

// Rates and factors no file keeps are refused with their reason, by the writer and by the readers.
TEST(WrittenFilesTest, RatesAndFactorsNoFileKeepsAreRefused) {
  TempDir dir;
  RecordData record;
  record.inp1 = {1, 2, 3};
  record.inp2 = {4, 5, 6};
  record.sampleRateHz = 1000;
  const measurements::ValueUnit tiny{1e-13, measurements::Unit::Volts};
  for (const auto& [format, name] : kFormats) {
    EXPECT_THROW(formats::RecordBytes(record, {tiny, {}}, format), errors::RuntimeError) << name;
    RecordData infinite = record;
    infinite.sampleRateHz = HUGE_VAL;
    EXPECT_THROW(formats::RecordBytes(infinite, {}, format), errors::RuntimeError) << name;
  }
  struct Case {
    const char* name;
    std::string text;
    const char* where;
    const char* what;  // empty: read, with the rate unknown
  };
  const Case cases[] = {
      {"inf.csv", "; Samplerate: 1e308 GHz\nA0\n1\n2\n", "line 1",
       "the sample rate '1e308 GHz' is no finite positive number of hertz"},
      {"neg.csv", "; Samplerate: -5 Hz\nA0\n1\n2\n", "line 1",
       "the sample rate '-5 Hz' is no finite positive number of hertz"},
      {"zero.csv", "; Samplerate: 0 Hz\nA0\n1\n2\n", "", ""},
  };
  for (const Case& c : cases) {
    const ReadRecordFile read = formats::ReadRecord(dir.Write(c.name, c.text));
    if (*c.what == 0) {
      ASSERT_TRUE(read.record) << c.name << ": " << read.problem.what;
      EXPECT_EQ(read.record->sampleRateHz, 0) << c.name;
      continue;
    }
    EXPECT_FALSE(read.record) << c.name;
    EXPECT_EQ(read.problem.where, c.where) << c.name;
    EXPECT_EQ(read.problem.what, c.what) << c.name;
  }
  // A session's rate beyond any double is no rate its reader takes.
  EXPECT_EQ(formats::ParseSigrokRate("1e308 GHz"), std::nullopt);
  EXPECT_EQ(formats::ParseSigrokRate("2.5 kHz"), 2500);
}

// numpy's CSV of volts below 2e-9 (no factor named), written as convert writes it into every
// format and read back.
TEST(WrittenFilesTest, TinyValuesFromNumpyConvertIntoFilesThatReadBack) {
  TempDir dir;
  int status = 0;
  testing_support::ShellOutput("/usr/bin/python3 -c 'import numpy'", status);
  if (status != 0) GTEST_SKIP() << "numpy is not installed";
  const auto csv = dir / "tiny.csv";
  const std::string made = testing_support::ShellOutput(
      "/usr/bin/python3 -c 'import numpy as np; t = np.arange(200) / 1000.0; "
      "np.savetxt(\"" +
          csv.string() +
          "\", np.c_[t, 1e-10 * np.sin(2 * np.pi * 50 * t), "
          "-3e-10 * np.cos(2 * np.pi * 70 * t)], delimiter=\",\", fmt=\"%.9g\", "
          "header=\"time [s],A [V],B [V]\", comments=\"\")'",
      status);
  ASSERT_EQ(status, 0) << made;
  const ReadRecordFile read = formats::ReadRecord(csv);
  ASSERT_TRUE(read.record) << read.problem.what;
  EXPECT_EQ(read.units[0].perCount, 1e-12);
  EXPECT_NEAR(*std::max_element(read.record->inp1.begin(), read.record->inp1.end()), 100, 1e-6);
  ExpectReadBackFromEveryFormat(dir, *read.record, read.units);
}

}  // namespace
