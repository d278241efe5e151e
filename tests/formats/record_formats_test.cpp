// Records written in every format and read back, the refusals of each reader, and the files
// read by the real sigrok-cli and numpy.
#include "formats/record_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "acquisition/readout.h"
#include "card/control_word.h"
#include "card/simulated/clock.h"
#include "card/simulated/played_inputs.h"
#include "card/simulated/simulated_card.h"
#include "errors/runtime_error.h"
#include "formats/record_time.h"
#include "formats/sigrok_session.h"
#include "results/results_file.h"
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"

namespace {

using formats::Format;
using formats::RecordData;
using testing_support::ReadAll;
using testing_support::TempDir;

// A sine on INP1, a square on INP2, with the converter's extremes in it.
RecordData Record(std::size_t n, double rate) {
  RecordData record;
  record.sampleRateHz = rate;
  for (std::size_t i = 0; i < n; ++i) {
    record.inp1.push_back(static_cast<std::int32_t>(
        std::lround(2047 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 100))));
    record.inp2.push_back(i % 64 < 16 ? 2048 : -2047);
  }
  return record;
}

// The extension decides the format, in any case; an option names it exactly.
TEST(FormatNamesTest, ExtensionsAndOptionNamesGiveTheFormat) {
  using formats::CsvFlavour;
  struct Case {
    const char* file;
    CsvFlavour flavour;
    std::optional<Format> format;
  };
  const Case files[] = {{"rec.sr", CsvFlavour::Comma, Format::Sigrok},
                        {"REC.CSV", CsvFlavour::Comma, Format::CsvComma},
                        {"rec.csv", CsvFlavour::Semicolon, Format::CsvSemicolon},
                        {"dir.x/rec.Wav", CsvFlavour::Comma, Format::Wav},
                        {"wyniki.txt", CsvFlavour::Comma, Format::ResultsText},
                        {"rec", CsvFlavour::Comma, std::nullopt},
                        {"rec.", CsvFlavour::Comma, std::nullopt},
                        {"rec.zip", CsvFlavour::Comma, std::nullopt},
                        {"rec.w64", CsvFlavour::Comma, std::nullopt}};  // read, never written
  for (const Case& c : files)
    EXPECT_EQ(formats::FormatOfFile(c.file, c.flavour), c.format) << c.file;
  EXPECT_EQ(formats::FormatNamed("sr"), Format::Sigrok);
  EXPECT_EQ(formats::FormatNamed("csv"), Format::CsvComma);
  EXPECT_EQ(formats::FormatNamed("wav"), Format::Wav);
  EXPECT_EQ(formats::FormatNamed("txt"), Format::ResultsText);
  for (const char* name : {"SR", ".sr", "", "mp3"}) {
    EXPECT_EQ(formats::FormatNamed(name), std::nullopt) << name;
  }
  for (const Format f :
       {Format::Sigrok, Format::CsvComma, Format::CsvSemicolon, Format::Wav, Format::ResultsText}) {
    EXPECT_EQ(formats::FormatOfFile(
                  std::string("rec") + formats::ExtensionOf(f),
                  f == Format::CsvSemicolon ? CsvFlavour::Semicolon : CsvFlavour::Comma),
              f);
  }
}

formats::ChannelUnits Volts() {
  return {measurements::ValueUnit{0.005, measurements::Unit::Volts},
          measurements::ValueUnit{0.05, measurements::Unit::Volts}};
}

std::filesystem::path Write(const TempDir& dir, const std::string& name, const QByteArray& bytes) {
  return dir.Write(name, bytes.toStdString());
}

struct FormatCase {
  const char* name;
  Format format;
  const char* file;
};

class RoundTripTest : public testing::TestWithParam<FormatCase> {};

// Full-length and short records, in counts and (where the format keeps volts) in volts.
TEST_P(RoundTripTest, ARecordReadsBackToTheSameSamplesAndRate) {
  TempDir dir;
  for (const std::size_t n : {std::size_t{32768}, std::size_t{3}}) {
    const RecordData record = Record(n, card::SampleRateHz(2));  // 12,5MHz
    for (const bool volts : {false, true}) {
      if (volts && GetParam().format == Format::ResultsText) continue;  // always counts
      const auto units = volts ? Volts() : formats::ChannelUnits{};
      const auto file =
          Write(dir, GetParam().file, formats::RecordBytes(record, units, GetParam().format));
      const formats::ReadRecordFile read = formats::ReadRecord(file, units);
      ASSERT_TRUE(read.record) << n << " " << volts << ": " << read.problem.where << ": "
                               << read.problem.what;
      EXPECT_EQ(read.record->inp1, record.inp1) << n << " " << volts;
      EXPECT_EQ(read.record->inp2, record.inp2) << n << " " << volts;
      EXPECT_NEAR(read.record->sampleRateHz, 12.5e6, 1e-3) << n << " " << volts;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest,
                         testing::Values(FormatCase{"Sigrok", Format::Sigrok, "r.sr"},
                                         FormatCase{"CsvComma", Format::CsvComma, "r.csv"},
                                         FormatCase{"CsvSemicolon", Format::CsvSemicolon, "r.csv"},
                                         FormatCase{"Wav", Format::Wav, "r.wav"},
                                         FormatCase{"ResultsText", Format::ResultsText, "r.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The math trace shown goes along as a column of its own; reading the file back takes the two
// channels as they were and leaves it.
TEST(CsvTest, TheMathTraceIsAColumnOfItsOwn) {
  testing_support::TempDir dir;
  RecordData record{{-5, 7, 100}, {2048, -2047, 40}, 1e3, {}, {}};
  record.derived.push_back({"INP1 - INP2", "V", {-0.5, 0.25, 0.0375}});
  const formats::ChannelUnits volts{measurements::ValueUnit{0.00025, measurements::Unit::Volts},
                                    measurements::ValueUnit{0.00025, measurements::Unit::Volts}};
  EXPECT_EQ(formats::RecordBytes(record, {}, Format::CsvSemicolon).toStdString(),
            "time [s];INP1 [counts];INP2 [counts];INP1 - INP2 [V]\r\n0;-5;2048;-0,5\r\n"
            "0,001;7;-2047;0,25\r\n0,002;100;40;0,0375\r\n");
  for (const auto& units : {formats::ChannelUnits{}, volts}) {
    const auto file = dir / "z-matematyka.csv";
    formats::SaveRecordFile(QString::fromStdString(file.string()), record, units, Format::CsvComma);
    const formats::ReadRecordFile read = formats::ReadRecord(file);
    ASSERT_TRUE(read.record) << read.problem.where << ": " << read.problem.what;
    EXPECT_EQ(read.record->inp1, record.inp1);
    EXPECT_EQ(read.record->inp2, record.inp2);
  }
}

TEST(CsvTest, TheTwoFlavoursLookAsToolsAndSpreadsheetsExpect) {
  RecordData record{{-5, 7}, {2048, -2047}, 1e3, {}, {}};
  EXPECT_EQ(formats::RecordBytes(record, {}, Format::CsvComma).toStdString(),
            "time [s],INP1 [counts],INP2 [counts]\n0,-5,2048\n0.001,7,-2047\n");
  EXPECT_EQ(formats::RecordBytes(record, Volts(), Format::CsvSemicolon).toStdString(),
            "time [s];INP1 [V] (0.005 V/count);INP2 [V] (0.05 V/count)\r\n0;-0,025;102,4\r\n0,"
            "001;0,035;-102,35\r\n");
}

// What editors and other tools make of a CSV: a byte-order mark, CR LF, no time column, no
// header.
TEST(CsvTest, ReadsWhatOtherToolsWrite) {
  TempDir dir;
  const std::pair<const char*, const char*> files[] = {
      {"bom.csv", "\xEF\xBB\xBFtime [s],INP1 [counts],INP2 [counts]\r\n0,-5,7\r\n0.5,6,8\r\n"},
      {"notime.csv", "INP1,INP2\n-5,7\n6,8\n"},
      {"bare.csv", "-5,7\n6,8\n"},
      {"pl.csv", "czas;INP1;INP2\r\n0;-5;7\r\n0,5;6;8\r\n"},
  };
  for (const auto& [name, text] : files) {
    const formats::ReadRecordFile read = formats::ReadRecord(dir.Write(name, text));
    ASSERT_TRUE(read.record) << name << ": " << read.problem.what;
    EXPECT_EQ(read.record->inp1, (std::vector<double>{-5, 6})) << name;
    EXPECT_EQ(read.record->inp2, (std::vector<double>{7, 8})) << name;
  }
  EXPECT_EQ(formats::ReadRecord(dir / "bom.csv").record->sampleRateHz, 2);
}

// RFC 4180: a quoted field is one field, however many separators or decimal commas it holds,
// with "" for a quote inside it; never a silent shift of the columns.
TEST(CsvTest, AQuotedFieldIsOneField) {
  TempDir dir;
  const std::pair<const char*, const char*> files[] = {
      {"pl-comma.csv", "time [s],INP1 [counts],INP2 [counts]\n\"0\",-1337,-1003\n\"0,001\",5,6\n"},
      {"quoted.csv",
       "\"time [s]\",\"INP1 \"\"a\"\"\",\"INP2\"\n0,\"-1337\",-1003\n0.001, \"5\" ,6\n"},
      {"pl-semicolon.csv", "time [s];INP1;INP2\r\n\"0\";-1337;-1003\r\n\"0,001\";5;6\r\n"},
  };
  for (const auto& [name, text] : files) {
    const formats::ReadRecordFile read = formats::ReadRecord(dir.Write(name, text));
    ASSERT_TRUE(read.record) << name << ": " << read.problem.where << ": " << read.problem.what;
    EXPECT_EQ(read.record->inp1, (std::vector<double>{-1337, 5})) << name;
    EXPECT_EQ(read.record->inp2, (std::vector<double>{-1003, 6})) << name;
    EXPECT_EQ(read.record->sampleRateHz, 1000) << name;
  }
}

// A directory is refused with one message, whatever extension its name has.
TEST(RefusalTest, ADirectoryIsADirectory) {
  TempDir dir;
  for (const char* name : {"d.sr", "d.csv", "d.wav", "d.txt", "d"}) {
    std::filesystem::create_directory(dir / name);
    const formats::ReadRecordFile read = formats::ReadRecord(dir / name);
    ASSERT_FALSE(read.record) << name;
    EXPECT_EQ(read.problem.where, "") << name;
    EXPECT_EQ(read.problem.what, "is a directory") << name;
  }
}

// A file with no line ends (a character device that never ends, one huge field) is refused at
// its first line's limit, in every text format.
TEST(RefusalTest, ALineWithoutEndIsRefusedAtItsLimit) {
  for (const char* link : {"zero.csv", "zero.txt", "zero"}) {
    TempDir dir;
    std::filesystem::create_symlink("/dev/zero", dir / link);
    const formats::ReadRecordFile read = formats::ReadRecord(dir / link);
    ASSERT_FALSE(read.record) << link;
    EXPECT_EQ(read.problem.where, "line 1") << link;
    EXPECT_EQ(read.problem.what, "longer than 4096 characters") << link;
  }
}

// Refused with the file's line or sample and the reason.
struct BadCase {
  const char* name;
  const char* file;
  std::string content;
  std::string where;
  std::string what;
};

class RefusalTest : public testing::TestWithParam<BadCase> {};

TEST_P(RefusalTest, SaysWhereAndWhy) {
  TempDir dir;
  const formats::ReadRecordFile read =
      formats::ReadRecord(dir.Write(GetParam().file, GetParam().content));
  ASSERT_FALSE(read.record);
  EXPECT_EQ(read.problem.where, GetParam().where);
  EXPECT_EQ(read.problem.what, GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusalTest,
    testing::Values(
        BadCase{"CsvShortLine", "s.csv", "INP1,INP2\n1,2\n3\n", "line 3",
                "a channel is missing on this line"},
        BadCase{"CsvFraction", "o.csv", "INP1,INP2\n1,2\n100.4,2\n", "line 3",
                "value 100.400000 is no whole converter count"},
        // Comments and blank lines between samples: a value is named by its own line.
        BadCase{"CsvFractionAfterComments", "c.csv", "INP1,INP2\n1,2\n# a note\n\n3,4\n100.4,2\n",
                "line 6", "value 100.400000 is no whole converter count"},
        BadCase{"CsvNotANumber", "x.csv", "INP1,INP2\n1,x\n", "line 2", "not a number: 'x'"},
        BadCase{"CsvVoltsUnusableFactor", "v.csv", "INP1 [V] (0 V/count),INP2 [V]\n0.5,1\n",
                "line 1", "INP1's factor 0 is no usable unit per count"},
        BadCase{"CsvOpenQuote", "q.csv", "INP1,INP2\n\"1,2\n", "line 2",
                "a quoted field is not closed where it ends"},
        BadCase{"CsvTextAfterQuote", "a.csv", "INP1,INP2\n\"1\"0,2\n", "line 2",
                "a quoted field is not closed where it ends"},
        BadCase{"CsvLongLine", "l.csv", "INP1,INP2\n1," + std::string(5000, '7') + "\n", "line 2",
                "longer than 4096 characters"},
        BadCase{"CsvLongFieldQuotedShort", "f.csv", "INP1,INP2\n1," + std::string(300, 'x') + "\n",
                "line 2", "not a number: '" + std::string(40, 'x') + "...'"},
        BadCase{"CsvTimeNotFinite", "n.csv", "time,INP1,INP2\n0,1,1\nnan,1,1\n", "line 3",
                "not a time: 'nan'"},
        BadCase{"CsvTimeGoesBack", "b.csv", "time,INP1,INP2\n0,1,1\n2e-06,1,1\n1e-06,1,1\n",
                "line 4", "the time does not increase"},
        BadCase{"CsvTimesUneven", "u.csv",
                "time,INP1,INP2\n0,1,1\n1e-06,1,1\n2e-06,1,1\n9e-06,1,1\n1e-05,1,1\n", "line 3",
                "the times are not evenly spaced"},
        BadCase{"CsvTimesUnevenAfterAComment", "g.csv",
                "time,INP1,INP2\n0,1,1\n; gap\n1e-06,1,1\n2e-06,1,1\n9e-06,1,1\n1e-05,1,1\n",
                "line 4", "the times are not evenly spaced"},
        // A zero written with an extreme exponent pins a time no closer than its digits.
        BadCase{"CsvTimesUnevenLowestExponent", "e.csv",
                "time,INP1,INP2\n-1,1,1\n0.0e-2147483648,1,1\n5,1,1\n", "line 3",
                "the times are not evenly spaced"},
        BadCase{"CsvTimesUnevenHighestExponent", "h.csv",
                "time,INP1,INP2\n-1,1,1\n0e2147483647,1,1\n5,1,1\n", "line 3",
                "the times are not evenly spaced"},
        BadCase{"CsvTimesUnevenExponentPastInt64", "i.csv",
                "time,INP1,INP2\n-1,1,1\n0.0e-99999999999999999999,1,1\n5,1,1\n", "line 3",
                "the times are not evenly spaced"},
        BadCase{"SigrokNotAZip", "z.sr", "not a zip", "",
                "not a sigrok session (Not a zip archive)"},
        BadCase{"WavNotAWav", "w.wav", "RIFF", "", "not a WAV file (Format not recognised.)"},
        BadCase{"ResultsFile", "r.txt", "NR INP1 INP2\n0 1 x\n", "line 2",
                "not a sample line of three integers: '0 1 x'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WavTest, AMonoFileGivesInp1AndPcmIsScaledToTheConverter) {
  TempDir dir;
  const auto write = [&](const std::string& name, int channels, const std::vector<short>& pcm) {
    SF_INFO info{};
    info.samplerate = 1000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const auto file = dir / name;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    sf_writef_short(sound, pcm.data(), static_cast<sf_count_t>(pcm.size()) / channels);
    sf_close(sound);
    return file;
  };
  // One channel: INP1, with INP2 at 0, and said.
  const formats::ReadRecordFile mono = formats::ReadRecord(write("mono.wav", 1, {16, 32, 48}));
  ASSERT_TRUE(mono.record) << mono.problem.what;
  EXPECT_EQ(mono.record->inp1, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(mono.record->inp2, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(mono.notices,
            std::vector<std::string>{"one channel in the file: '1' is taken as INP1, INP2 is 0"});
  // Full scale is the converter's: 32767 is 2048 counts, -32768 is -2048... held at -2047, the
  // lowest value, where the measurements read the channel as clipped.
  const formats::ReadRecordFile pcm =
      formats::ReadRecord(write("pcm.wav", 2, {16, -16, 32767, -32768, 1600, 0}));
  ASSERT_TRUE(pcm.record) << pcm.problem.what;
  EXPECT_EQ(pcm.record->inp1, (std::vector<double>{1, 2048, 100}));
  EXPECT_EQ(pcm.record->inp2, (std::vector<double>{-1, -2047, 0}));
  EXPECT_EQ(pcm.record->sampleRateHz, 1000);
}

// The real tools from Debian: sigrok-cli reads the session (and our comma CSV), numpy the CSV.
class RealToolsTest : public testing::Test {
 protected:
  static std::string Run(const std::string& command, int& status) {
    return testing_support::ShellOutput(command, status);
  }
  void SetUp() override {
    if (!testing_support::HasProgram("sigrok-cli")) GTEST_SKIP() << "sigrok-cli is not installed";
  }
  TempDir dir;
};

TEST_F(RealToolsTest, SigrokCliShowsTwoAnalogChannelsWithTheRateAndCount) {
  const RecordData record = Record(32768, 1e6);
  const auto file = Write(dir, "rec.sr", formats::RecordBytes(record, {}, Format::Sigrok));
  int status = 0;
  const std::string shown = Run("sigrok-cli -i '" + file.string() + "' --show", status);
  EXPECT_EQ(status, 0) << shown;
  EXPECT_NE(shown.find("Samplerate: 1000000\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("- INP1: analog\n- INP2: analog\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Analog sample count: 32768\n"), std::string::npos) << shown;
}

TEST_F(RealToolsTest, SigrokCliGivesTheRecordsValues) {
  const RecordData record = Record(300, 1e3);
  const auto file = Write(dir, "rec.sr", formats::RecordBytes(record, {}, Format::Sigrok));
  int status = 0;
  const std::string csv = Run("sigrok-cli -i '" + file.string() + "' -O csv", status);
  ASSERT_EQ(status, 0) << csv;
  // Lines "a,b" after the comments and the header: one per sample, both channels.
  std::vector<std::pair<double, double>> values;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    double a = 0, b = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf", &a, &b) == 2) values.emplace_back(a, b);
  }
  ASSERT_EQ(values.size(), record.inp1.size()) << csv.substr(0, 400);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].first, record.inp1[i]) << i;
    EXPECT_EQ(values[i].second, record.inp2[i]) << i;
  }
}

TEST_F(RealToolsTest, SigrokCliReadsOurCommaCsvWithItsRate) {
  const RecordData record = Record(500, 50e3);
  const auto file = Write(dir, "rec.csv", formats::RecordBytes(record, {}, Format::CsvComma));
  int status = 0;
  const std::string shown =
      Run("sigrok-cli -i '" + file.string() + "' -I csv:column_formats=t,2a --show", status);
  EXPECT_EQ(status, 0) << shown;
  EXPECT_NE(shown.find("Samplerate: 50000\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Analog sample count: 500\n"), std::string::npos) << shown;
  const std::string csv =
      Run("sigrok-cli -i '" + file.string() + "' -I csv:column_formats=t,2a -O csv", status);
  std::size_t matched = 0;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    double a = 0, b = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf", &a, &b) == 2 && matched < record.inp1.size()) {
      EXPECT_EQ(a, record.inp1[matched]) << matched;
      EXPECT_EQ(b, record.inp2[matched]) << matched;
      ++matched;
    }
  }
  EXPECT_EQ(matched, record.inp1.size()) << csv.substr(0, 400);
}

TEST_F(RealToolsTest, NumpyReadsTheCsvAndTheWavToTheSameValues) {
  int status = 0;
  Run("/usr/bin/python3 -c 'import numpy'", status);
  if (status != 0) GTEST_SKIP() << "numpy is not installed";
  const RecordData record = Record(1000, 1e3);
  Write(dir, "rec.csv", formats::RecordBytes(record, {}, Format::CsvComma));
  Write(dir, "rec.wav", formats::RecordBytes(record, {}, Format::Wav));
  std::string expected1, expected2;
  for (std::size_t i = 0; i < record.inp1.size(); ++i) {
    expected1 += std::to_string(record.inp1[i]) + ",";
    expected2 += std::to_string(record.inp2[i]) + ",";
  }
  dir.Write("check.py",
            "import numpy, struct\n"
            "csv = numpy.loadtxt('rec.csv', delimiter=',', skiprows=1)\n"
            "raw = open('rec.wav', 'rb').read()\n"
            "at = raw.index(b'data') + 8\n"
            "n = struct.unpack('<I', raw[at - 4:at])[0] // 4\n"
            "wav = numpy.frombuffer(raw[at:at + 4 * n], dtype='<f4').reshape(-1, 2)\n"
            "inp1 = numpy.array([" +
                expected1 +
                "])\n"
                "inp2 = numpy.array([" +
                expected2 +
                "])\n"
                "assert (csv[:, 1] == inp1).all() and (csv[:, 2] == inp2).all()\n"
                "assert (wav[:, 0] == inp1).all() and (wav[:, 1] == inp2).all()\n"
                "assert abs(csv[1, 0] - 0.001) < 1e-12\n"
                "print('same')\n");
  const std::string out =
      Run("cd '" + dir.path().string() + "' && /usr/bin/python3 check.py", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "same\n");
}

}  // namespace

namespace {

// Record -> each format -> the replay's reader -> the simulated card -> the readout: the same
// samples, for a full-length record and a short one.
TEST(ReplayFromFormatsTest, EachFormatPlaysBackTheSameSamples) {
  TempDir dir;
  for (const std::uint16_t lastIndex : {std::uint16_t{511}, std::uint16_t{32767}}) {
    const RecordData record = Record(lastIndex + 1u, 1e3);
    for (const auto& [format, name] :
         {std::pair{Format::Sigrok, "p.sr"}, std::pair{Format::CsvComma, "p.csv"},
          std::pair{Format::CsvSemicolon, "q.csv"}, std::pair{Format::Wav, "p.wav"},
          std::pair{Format::ResultsText, "p.txt"}}) {
      const auto file = Write(dir, name, formats::RecordBytes(record, {}, format));
      const formats::ReadRecordFile read = formats::ReadRecord(file);
      ASSERT_TRUE(read.record) << name;
      std::vector<card::SamplePair> samples;
      for (std::size_t i = 0; i < read.record->inp1.size(); ++i) {
        samples.push_back({static_cast<std::int32_t>(read.record->inp1[i]),
                           static_cast<std::int32_t>(read.record->inp2[i])});
      }
      card::ManualClock clock;
      card::SimulatedCard card(clock, 0x300, std::make_unique<card::PlayedInputs>(samples));
      // Free run at 1 kHz of the length that reads lastIndex + 1 samples.
      card::IssueCommand(card, 0x300, card::StartKonfig(127, 7, lastIndex == 511 ? 1 : 3),
                         card::CmdStartRun);
      clock.Advance(std::chrono::seconds(60));
      auto buffers = std::make_unique<acquisition::SampleBuffers>();
      acquisition::ReadSampleMemory(card, 0x300, *buffers, lastIndex);
      for (std::size_t i = 0; i <= lastIndex; ++i) {
        ASSERT_EQ(buffers->Inp1[i], record.inp1[i]) << name << " " << i;
        ASSERT_EQ(buffers->Inp2[i], record.inp2[i]) << name << " " << i;
      }
    }
  }
}

}  // namespace

namespace {

// A record kept in volts reads back to its own counts whatever calibration is in force when it
// is read: each format carries its factors. Units: counts, volts with the input range off
// (0.0025 V per count) and on (0.005), and on with a probe x10 on INP1.
TEST(UnitsRoundTripTest, EveryFormatReadsBackToItsCountsWhateverTheCalibrationNow) {
  using measurements::ValueUnit;
  const formats::ChannelUnits kinds[] = {
      {},
      {ValueUnit{0.0025, measurements::Unit::Volts}, ValueUnit{0.0025, measurements::Unit::Volts}},
      {ValueUnit{0.005, measurements::Unit::Volts}, ValueUnit{0.005, measurements::Unit::Volts}},
      {ValueUnit{0.05, measurements::Unit::Volts}, ValueUnit{0.005, measurements::Unit::Volts}},
  };
  const formats::ChannelUnits otherCalibration = {ValueUnit{0.0025, measurements::Unit::Volts},
                                                  ValueUnit{0.0025, measurements::Unit::Volts}};
  RecordData record = Record(1000, 50e3);
  record.inp1[7] = -5;  // small values, where a wrong scale hides best
  record.inp2[8] = 3;
  TempDir dir;
  for (std::size_t k = 0; k < std::size(kinds); ++k) {
    for (const auto& [format, name] :
         {std::pair{Format::CsvComma, "r.csv"}, std::pair{Format::CsvSemicolon, "r.csv"},
          std::pair{Format::Sigrok, "r.sr"}, std::pair{Format::Wav, "r.wav"}}) {
      const auto file =
          dir.Write(name, formats::RecordBytes(record, kinds[k], format).toStdString());
      for (const formats::ChannelUnits& now : {formats::ChannelUnits{}, otherCalibration}) {
        const formats::ReadRecordFile read = formats::ReadRecord(file, now);
        ASSERT_TRUE(read.record) << name << " units " << k << ": " << read.problem.where << ": "
                                 << read.problem.what;
        EXPECT_EQ(read.record->inp1, record.inp1) << name << " units " << k;
        EXPECT_EQ(read.record->inp2, record.inp2) << name << " units " << k;
        EXPECT_EQ(read.record->sampleRateHz, 50e3) << name << " units " << k;
      }
    }
  }
}

// Volts from another tool name no factor: each channel's largest magnitude becomes 2000 counts,
// clear of the converter's ends, none of them rounded.
TEST(CsvTest, VoltsWithoutAFactorAreScaledClearOfTheEnds) {
  TempDir dir;
  const formats::ReadRecordFile read =
      formats::ReadRecord(dir.Write("v.csv", "INP1 [V],INP2 [V]\n0.5,1\n-0.25,-2\n"),
                          {measurements::ValueUnit{0.0025, measurements::Unit::Volts},
                           measurements::ValueUnit{0.0025, measurements::Unit::Volts}});
  ASSERT_TRUE(read.record) << read.problem.what;
  ASSERT_EQ(read.record->inp1.size(), 2u);
  EXPECT_NEAR(read.record->inp1[0], 2000, 1e-9);
  EXPECT_NEAR(read.record->inp1[1], -1000, 1e-9);
  EXPECT_NEAR(read.record->inp2[0], 1000, 1e-9);
  EXPECT_NEAR(read.record->inp2[1], -2000, 1e-9);
  EXPECT_DOUBLE_EQ(read.units[0].perCount, 0.5 / 2000);
}

// This program's volts files from before their header named the factor read as they always
// did: with the calibration given.
TEST(CsvTest, OlderOwnVoltsFilesReadWithTheCalibrationGiven) {
  TempDir dir;
  const formats::ReadRecordFile read = formats::ReadRecord(
      dir.Write("old.csv", "time [s],INP1 [V],INP2 [counts]\n0,0.5,7\n0.001,-0.25,8\n"),
      {measurements::ValueUnit{0.0025, measurements::Unit::Volts},
       measurements::ValueUnit{0.0025, measurements::Unit::Volts}});
  ASSERT_TRUE(read.record) << read.problem.what;
  EXPECT_EQ(read.record->inp1, (std::vector<double>{200, -100}));
  EXPECT_EQ(read.record->inp2, (std::vector<double>{7, 8}));
}

}  // namespace

namespace {

// One rule for values beyond the samples' range, in every format and at every magnitude: held at
// the range's end, where the measurements read the channel as clipped; a fraction of a count is
// refused alike at 100.4 and at 1500.4.
TEST(OutOfRangeTest, ValuesBeyondTheRangeAreHeldAtItsEnds) {
  TempDir dir;
  const std::pair<const char*, std::string> files[] = {
      {"o.csv", "INP1,INP2\n70000,2\n-5000,3\n"},
      {"o.txt", "NR INP1 INP2\n0 70000 2\n1 -5000 3\n"},
  };
  for (const auto& [name, text] : files) {
    const formats::ReadRecordFile read = formats::ReadRecord(dir.Write(name, text));
    ASSERT_TRUE(read.record) << name << ": " << read.problem.what;
    EXPECT_EQ(read.record->inp1, (std::vector<double>{63488, -2047})) << name;
  }
  for (const char* value : {"100.4", "1500.4"}) {
    const formats::ReadRecordFile read =
        formats::ReadRecord(dir.Write("f.csv", std::string("INP1,INP2\n") + value + ",2\n"));
    ASSERT_FALSE(read.record) << value;
    EXPECT_NE(read.problem.what.find("is no whole converter count"), std::string::npos);
  }
}

}  // namespace

namespace {

// Any rate a record carries survives writing and reading in every format; an unknown rate stays
// unknown where a format can say so, and WAV, which cannot, refuses it, as it refuses a rate its
// 32-bit field cannot hold.
TEST(RateRoundTripTest, EveryFormatKeepsTheRate) {
  TempDir dir;
  const std::pair<Format, const char*> formatsWithNames[] = {{Format::Sigrok, "r.sr"},
                                                             {Format::CsvComma, "r.csv"},
                                                             {Format::CsvSemicolon, "r.csv"},
                                                             {Format::Wav, "r.wav"},
                                                             {Format::ResultsText, "r.txt"}};
  for (const double rate : {1e3, 12.5e6, 44100.0, 1234567.0, 0.0}) {
    for (const auto& [format, name] : formatsWithNames) {
      const RecordData record = Record(300, rate);
      if (format == Format::Wav && rate == 0) {
        EXPECT_THROW(formats::SaveRecordFile(QString::fromStdString((dir / name).string()), record,
                                             {}, format),
                     errors::RuntimeError);
        continue;
      }
      const auto file = dir.Write(name, formats::RecordBytes(record, {}, format).toStdString());
      const formats::ReadRecordFile read = formats::ReadRecord(file);
      ASSERT_TRUE(read.record) << name << " at " << rate << ": " << read.problem.where << ": "
                               << read.problem.what;
      EXPECT_EQ(read.record->sampleRateHz, rate) << name;
      EXPECT_EQ(read.record->inp1, record.inp1) << name << " at " << rate;
    }
  }
  const auto tooFast = QString::fromStdString((dir / "fast.wav").string());
  try {
    formats::SaveRecordFile(tooFast, Record(10, 5e9), {}, Format::Wav);
    ADD_FAILURE() << "a 5 GHz WAV was written";
  } catch (const errors::RuntimeError& error) {
    EXPECT_STREQ(error.what(),
                 "WAV cannot keep a sample rate of 5000000000 Hz (2147483647 Hz at most)");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "fast.wav"));
}

// A CSV this program wrote for a record of unknown rate, all its times 0, still reads: the rate
// stays unknown.
// The step of a time's last digit, for the even spacing check: finite, never more than the
// number, whatever the exponent says.
TEST(CsvTest, TheResolutionOfATimeIsItsLastDigit) {
  struct Case {
    const char* text;
    double value;
    double step;
  };
  const Case cases[] = {{"0.00125", 0.00125, 1e-5},  {"1.5e-06", 1.5e-6, 1e-7},
                        {"0,5", 0.5, 0.1},           {"2E+3", 2e3, 1e3},
                        {"0.0e-2147483648", 0, 0},   {"0.0e-99999999999999999999", 0, 0},
                        {"0e2147483647", 0, 1},      {"0.00e99999999999999999999", 0, 0.01},
                        {"5e-2147483647", 5e-300, 0}};
  for (const Case& c : cases) {
    const double step = formats::Resolution(c.text, c.value);
    EXPECT_TRUE(std::isfinite(step)) << c.text;
    EXPECT_NEAR(step, c.step, c.step * 1e-12) << c.text;
  }
}

// Times evenly spaced through a zero with the lowest exponent give the rate.
TEST(CsvTest, AZeroTimeWithAnExtremeExponentReads) {
  TempDir dir;
  const formats::ReadRecordFile read = formats::ReadRecord(
      dir.Write("z.csv",
                "time [s],INP1 [counts],INP2 [counts]\n-1,1,2\n0.0e-2147483648,3,4\n"
                "1,5,6\n"));
  ASSERT_TRUE(read.record) << read.problem.what;
  EXPECT_EQ(read.record->sampleRateHz, 1);
}

TEST(CsvTest, AllTimesAlikeLeaveTheRateUnknown) {
  TempDir dir;
  const formats::ReadRecordFile read = formats::ReadRecord(
      dir.Write("u.csv", "time [s],INP1 [counts],INP2 [counts]\n0,1,2\n0,3,4\n"));
  ASSERT_TRUE(read.record) << read.problem.what;
  EXPECT_EQ(read.record->sampleRateHz, 0);
}

}  // namespace

namespace {

// `record` written as .sr, both CSVs and WAV reads back with the time it was taken, and
// without a notice.
void ExpectEveryFormatKeepsItsTime(TempDir& dir, const RecordData& record) {
  for (const auto& [format, name] :
       {std::pair{Format::Sigrok, "t.sr"}, std::pair{Format::CsvComma, "t.csv"},
        std::pair{Format::CsvSemicolon, "t.csv"}, std::pair{Format::Wav, "t.wav"}}) {
    const auto file = dir.Write(name, formats::RecordBytes(record, {}, format).toStdString());
    const formats::ReadRecordFile read = formats::ReadRecord(file);
    ASSERT_TRUE(read.record) << name << ": " << read.problem.what;
    EXPECT_EQ(read.record->takenAt, record.takenAt) << name;
    EXPECT_TRUE(read.notices.empty()) << name << ": " << read.notices.front();
  }
}

// When a record was taken survives .sr, CSV and WAV, and the results file writes it as its
// "Czas pomiaru" instead of the time of writing.
TEST(TakenAtTest, EveryFormatKeepsWhenTheRecordWasTaken) {
  TempDir dir;
  RecordData record = Record(100, 1e3);
  const auto taken = formats::TakenAt(std::chrono::milliseconds(1781612410123));
  record.takenAt = taken;
  ExpectEveryFormatKeepsItsTime(dir, record);
  const QLocale locale(QLocale::C);
  const QDateTime writing(QDate(2030, 1, 2), QTime(3, 4, 5));
  const std::string text =
      formats::RecordBytes(record, {}, Format::ResultsText, writing, locale).toStdString();
  const QDateTime takenLocal = QDateTime::fromMSecsSinceEpoch(1781612410123);
  EXPECT_NE(text.find(locale.toString(takenLocal.time(), QStringLiteral("HH:mm:ss")).toStdString()),
            std::string::npos)
      << text.substr(0, 200);
  EXPECT_EQ(text.find("03:04:05"), std::string::npos) << text.substr(0, 200);
}

// A results file's "Data pomiaru" and "Czas pomiaru" read back as when the record was taken (to
// the second it keeps), whichever of these locales wrote it; convert carries it on.
TEST(TakenAtTest, AResultsFileGivesBackItsDateAndTime) {
  TempDir dir;
  RecordData record = Record(100, 1e3);
  const QDateTime taken(QDate(2026, 12, 16), QTime(12, 50, 10, 123));
  record.takenAt = formats::TakenAt(std::chrono::milliseconds(taken.toMSecsSinceEpoch()));
  const auto expected =
      formats::TakenAt(std::chrono::milliseconds(taken.toMSecsSinceEpoch() - 123));
  for (const QLocale& locale :
       {QLocale(QLocale::Polish, QLocale::Poland), QLocale::c(), QLocale::system()}) {
    const auto file = dir.Write(
        "w.txt", formats::RecordBytes(record, {}, Format::ResultsText, {}, locale).toStdString());
    const formats::ReadRecordFile read = formats::ReadRecord(file);
    ASSERT_TRUE(read.record) << read.problem.what;
    EXPECT_EQ(read.record->takenAt, expected) << locale.name().toStdString();
    formats::SaveRecordFile(QString::fromStdString((dir / "w.sr").string()), *read.record, {},
                            Format::Sigrok);
    EXPECT_EQ(formats::ReadRecord(dir / "w.sr").record->takenAt, expected);
  }
  // Two-digit years are this century's.
  const QDateTime usTaken = results::HeaderDateTime(
      "12/16/26", "12:50:10 PM", {QLocale(QLocale::English, QLocale::UnitedStates)});
  EXPECT_EQ(usTaken, QDateTime(QDate(2026, 12, 16), QTime(12, 50, 10)));
  // A time no locale reads leaves it unknown; the samples still read.
  const auto odd = dir.Write(
      "odd.txt", "Data pomiaru - jutro\r\nCzas pomiaru - rano\r\nNR INP1 INP2\r\n0 1 2\r\n");
  ASSERT_TRUE(formats::ReadRecord(odd).record);
  EXPECT_FALSE(formats::ReadRecord(odd).record->takenAt);
}

// Dates on both sides of 1970 and of the system clock's end in 2262, to the last year ISO 8601
// writes in four digits, each read back by every format as written (the results file to its
// second). ctest runs this also in zones far from UTC and with odd offsets before 1900.
TEST(TakenAtTest, DatesFromYear1To9999ReadBackAsWritten) {
  TempDir dir;
  const auto utc = [](int year, int month, int day, int h, int m, int s, int ms) {
    return formats::TakenAt(std::chrono::milliseconds(
        QDateTime(QDate(year, month, day), QTime(h, m, s, ms), Qt::UTC).toMSecsSinceEpoch()));
  };
  const formats::TakenAt dates[] = {utc(1, 1, 1, 0, 0, 0, 0),           utc(1900, 1, 1, 0, 0, 0, 0),
                                    utc(1969, 12, 31, 23, 59, 59, 250), utc(1970, 1, 1, 0, 0, 0, 0),
                                    utc(2262, 4, 12, 0, 0, 0, 1),       utc(2300, 1, 1, 0, 0, 0, 0),
                                    utc(9999, 12, 31, 23, 59, 59, 999)};
  for (const formats::TakenAt taken : dates) {
    RecordData record = Record(10, 1e3);
    record.takenAt = taken;
    const std::string text = formats::IsoTimeOf(taken);
    SCOPED_TRACE(text);
    // The text itself, as another tool parses it.
    const QDateTime parsed = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    ASSERT_TRUE(parsed.isValid());
    EXPECT_EQ(parsed.toMSecsSinceEpoch(), taken.time_since_epoch().count());
    ExpectEveryFormatKeepsItsTime(dir, record);
    const auto second = std::chrono::floor<std::chrono::seconds>(taken);
    // Local years outside 1..9999 are no date a results file writes.
    const QDate localDay =
        QDateTime::fromMSecsSinceEpoch(std::chrono::milliseconds(second.time_since_epoch()).count())
            .date();
    if (localDay.year() < 1 || localDay.year() > 9999) continue;
    for (const QLocale& locale : {QLocale(QLocale::Polish, QLocale::Poland), QLocale::c()}) {
      const auto file = dir.Write(
          "t.txt", formats::RecordBytes(record, {}, Format::ResultsText, {}, locale).toStdString());
      const formats::ReadRecordFile read = formats::ReadRecord(file);
      ASSERT_TRUE(read.record) << read.problem.what;
      EXPECT_EQ(read.record->takenAt, second) << locale.name().toStdString();
    }
  }
}

// A time no format can write again is left out with a notice; the samples still read.
TEST(TakenAtTest, ATimeBeyondTheWritableYearsIsLeftOutAndSaid) {
  TempDir dir;
  struct Case {
    const char* time;
    bool kept;
  };
  const Case cases[] = {{"9999-12-31T23:00:00-05:00", false},
                        {"0001-01-01T00:30:00+01:00", false},
                        {"9999-12-31T23:00:00+01:00", true},
                        {"0001-01-01T00:30:00-01:00", true}};
  for (const Case& c : cases) {
    const auto file = dir.Write("t.csv", std::string("time [s] from ") + c.time +
                                             ",INP1 [counts],INP2 [counts]\n0,1,2\n0.001,3,4\n");
    const formats::ReadRecordFile read = formats::ReadRecord(file);
    ASSERT_TRUE(read.record) << c.time << ": " << read.problem.what;
    EXPECT_EQ(read.record->takenAt.has_value(), c.kept) << c.time;
    const bool said = std::any_of(read.notices.begin(), read.notices.end(), [](const auto& n) {
      return n.find("only years 1 to 9999") != std::string::npos;
    });
    EXPECT_EQ(said, !c.kept) << c.time;
  }
  // The clock's time to the millisecond, floored before 1970 as after.
  EXPECT_EQ(
      formats::TakenAtOf(std::chrono::system_clock::time_point(std::chrono::microseconds(-1))),
      formats::TakenAt(std::chrono::milliseconds(-1)));
}

}  // namespace

namespace {

// A rate as sigrok writes it in a session's metadata, and back: every digit kept, the largest
// unit the rate reaches.
TEST(SigrokRateTest, WrittenAndReadBothWays) {
  for (const auto& [hz, text] :
       {std::pair{50e6, "50 MHz"}, std::pair{12.5e6, "12.5 MHz"},
        std::pair{1234567.0, "1.234567 MHz"}, std::pair{44100.0, "44.1 kHz"},
        std::pair{1e3, "1 kHz"}, std::pair{200.0, "200 Hz"}, std::pair{1.0, "1 Hz"},
        std::pair{5e9, "5 GHz"}}) {
    EXPECT_EQ(formats::SigrokRateText(hz), text);
    EXPECT_EQ(formats::ParseSigrokRate(text), hz) << text;
  }
  // What other writers put there: a bare number, sigrok's short units.
  EXPECT_EQ(formats::ParseSigrokRate("1000"), 1000);
  EXPECT_EQ(formats::ParseSigrokRate("200 k"), 200e3);
  for (const char* bad : {"", "fast", "-5 Hz", "0 Hz", "5 THz", "1 kHz/s"}) {
    EXPECT_FALSE(formats::ParseSigrokRate(bad)) << bad;
  }
}

}  // namespace
