// oscyloskop-record measure: saved results files measured, a malformed one refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "acquisition/sample_buffers.h"
#include "measurements/report.h"
#include "results/results_file.h"
#include "tests/support/temp_dir.h"
#include "tools/record/measure_command.h"

namespace {

using testing_support::ReadAll;
using testing_support::TempDir;

// Saves records with known waveforms, measures them and compares the printed figures with values
// worked out by hand. Saved writes a results file into the scratch folder, and Run calls Measure
// in this process, leaving its text in out and errors for the test to read. The last two tests
// start the built program through the shell instead, to check exit statuses and the convert
// command. The expected numbers all rest on the rate, amplitudes and periods set in Saved, so a
// change there must be carried into the tests.
class RecordMeasureTest : public testing::Test {
 protected:
  // A file as "Zapisz wyniki" writes it: 1024 samples at 50 kHz, a sine of period 128 samples on
  // INP1, a square of 25 % on INP2.
  std::filesystem::path Saved(const std::string& name) {
    acquisition::SampleBuffers buffers;
    for (int i = 0; i < 1024; ++i) {
      // 50 kHz / 128 samples gives the 390.625 Hz that the tests expect, and the 1500-count
      // amplitude gives 3000 counts peak-to-peak.
      buffers.Inp1[i] =
          static_cast<std::int32_t>(std::lround(1500 * std::sin(2 * std::numbers::pi * i / 128)));
      // High for 64 of every 256 samples: 64 / 256 is the 25 % duty cycle, and 50 kHz / 256 is
      // 195.3 Hz.
      buffers.Inp2[i] = i % 256 < 64 ? 1000 : -1000;
    }
    const auto file = dir / name;
    // The date and time are fixed because the convert test looks for them in the header of its CSV
    // output.
    results::SaveResultsFile(QString::fromStdString(file.string()),
                             {{buffers.Inp1.data(), 1024}, {buffers.Inp2.data(), 1024}, "50kHz"},
                             QDateTime(QDate(2026, 12, 16), QTime(8, 0)), QLocale("pl_PL"));
    return file;
  }
  int Run(const std::vector<std::string>& files, bool csv) {
    // Both streams are emptied first, so after each Run they hold that run's text alone; a test
    // that needs an earlier result must copy it before the next call.
    out.str("");
    errors.str("");
    return record_tool::Measure(files, csv, out, errors);
  }

  TempDir dir;
  std::ostringstream out, errors;
};

TEST_F(RecordMeasureTest, ASavedFileGivesABlockWithItsRateAndMeasurements) {
  const auto file = Saved("wyniki.txt");
  ASSERT_EQ(Run({file.string()}, false), 0) << errors.str();
  const std::string text = out.str();
  EXPECT_NE(text.find("samples: 1024, sample rate: 50 kHz (50kHz)"), std::string::npos) << text;
  EXPECT_NE(text.find("frequency         390.6 Hz              195.3 Hz"), std::string::npos)
      << text;
  EXPECT_NE(text.find("duty cycle        50 %                  25 %"), std::string::npos) << text;
  EXPECT_NE(text.find("peak-to-peak      3000 counts           2000 counts"), std::string::npos);
  // The square's edges jump between samples: faster than the samples resolve, given as the
  // bound; the sine's are timed.
  const std::string bound =
      "< " + measurements::FormatValue(measurements::kEdgeResolutionSamples / 50e3,
                                       measurements::Unit::Seconds);
  // The leading newline ties the match to the start of a row; start + 1 below then steps over it.
  for (const char* row : {"\nrise time ", "\nfall time "}) {
    const std::size_t start = text.find(row);
    ASSERT_NE(start, std::string::npos) << row;
    const std::string line = text.substr(start + 1, text.find('\n', start + 1) - start - 1);
    // First and last "<" at the same place means there is at most one; with the next check, which
    // wants the bound at the end of the line, the only one is INP2's.
    EXPECT_EQ(line.find('<'), line.rfind('<')) << line;  // INP1 not bounded
    EXPECT_EQ(line.substr(line.size() - bound.size()), bound) << line;
  }
}

TEST_F(RecordMeasureTest, CsvHasAHeaderNamingUnitsAndALinePerFile) {
  // The comma in the second name is deliberate: it makes the path a CSV field that has to be
  // quoted.
  const auto first = Saved("a.txt"), second = Saved("b,c.txt");
  ASSERT_EQ(Run({first.string(), second.string()}, true), 0) << errors.str();
  std::istringstream lines(out.str());
  std::string header, a, b, extra;
  std::getline(lines, header);
  std::getline(lines, a);
  std::getline(lines, b);
  // A failed fourth read shows that the output is the header and one line per file, with nothing
  // after them.
  EXPECT_FALSE(std::getline(lines, extra));
  EXPECT_EQ(header.rfind("file,samples,sample rate [Hz],INP1 minimum [counts],", 0), 0u);
  EXPECT_NE(header.find(",INP1 frequency [Hz],INP1 period [s],INP1 duty cycle [%],"),
            std::string::npos);
  EXPECT_NE(header.find(",INP2 rise time [s],INP2 fall time [s],INP2 periods,INP2 clipped"),
            std::string::npos);
  EXPECT_EQ(a.rfind(first.string() + ",1024,50000,-1500,1500,3000,", 0), 0u) << a;
  EXPECT_EQ(b.rfind("\"" + second.string() + "\",1024,50000,", 0), 0u) << b;  // quoted: a comma
  // The sine's frequency, period and duty cycle side by side: 50000 / 128 = 390.625 Hz, 128 /
  // 50000 = 0.00256 s, 50 %.
  EXPECT_NE(a.find(",390.625,0.00256,50,"), std::string::npos) << a;
  // INP2's rise and fall time: the bound after "<".
  const std::string bound =
      "<" + measurements::CsvNumber(measurements::kEdgeResolutionSamples / 50e3);
  EXPECT_NE(a.find("," + bound + "," + bound + ","), std::string::npos) << a;
}

TEST_F(RecordMeasureTest, AMalformedFileIsNamedWithItsLineAndTheOthersStillMeasured) {
  const auto good = Saved("wyniki.txt");
  const auto bad = dir.Write("zly.txt", "NR INP1 INP2\r\n0 1 2\r\n1 x 3\r\n");
  // The bad file goes first, so the good one's measurements in out show that the run went on after
  // the failure, though the status is still 1.
  EXPECT_EQ(Run({bad.string(), good.string()}, false), 1);
  EXPECT_EQ(errors.str(), "oscyloskop-record: " + bad.string() +
                              ": line 3: not a sample line of three integers: '1 x 3'\n");
  EXPECT_NE(out.str().find("samples: 1024"), std::string::npos);
}

TEST_F(RecordMeasureTest, TheProgramExitsWith1ForAnUnreadableFile) {
  const auto good = Saved("wyniki.txt");
  // The paths stand in single quotes for the shell, and both output streams go to files that are
  // read back below.
  const std::string command = "'" + std::string(RECORD_TOOL_PATH) + "' measure --csv '" +
                              good.string() + "' '" + (dir / "missing.txt").string() + "' >'" +
                              (dir / "out.csv").string() + "' 2>'" + (dir / "err.txt").string() +
                              "'";
  const int status = std::system(command.c_str());
  // WEXITSTATUS means something only when the program exited by itself, so this must hold before
  // the status is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadAll(dir / "err.txt"), "oscyloskop-record: " + (dir / "missing.txt").string() +
                                          ": No such file or directory\n");
  EXPECT_NE(ReadAll(dir / "out.csv").find(good.string() + ",1024,50000,"), std::string::npos);
}

// convert: any readable format to the one OUT's extension names; a bad input or extension is
// refused: 1 for a file that cannot be read, 2 for wrong usage.
TEST_F(RecordMeasureTest, ConvertWritesEachFormatAndRefusesBadInput) {
  const auto saved = Saved("wyniki.txt");
  const std::string tool = std::string("'") + RECORD_TOOL_PATH + "' ";
  // Each call overwrites err.txt, so a message has to be checked before the next run. A program
  // that did not exit normally gives -1, which matches none of the expected statuses.
  const auto run = [&](const std::string& arguments) {
    const int status =
        std::system((tool + arguments + " 2>'" + (dir / "err.txt").string() + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  for (const char* name : {"a.sr", "a.csv", "a.wav", "a.txt"}) {
    ASSERT_EQ(run("convert '" + saved.string() + "' '" + (dir / name).string() + "'"), 0)
        << name << ": " << ReadAll(dir / "err.txt");
    // Measured from the converted file: the same numbers as from the saved one.
    const auto numbers = [&](const std::filesystem::path& file) {
      EXPECT_EQ(Run({file.string()}, true), 0) << file << errors.str();
      // Drops the header row, then the name up to the first comma, since the two files differ in
      // name and only their figures should match.
      const std::string line = out.str().substr(out.str().find('\n') + 1);
      return line.substr(line.find(',') + 1);  // without the file's name
    };
    EXPECT_EQ(numbers(dir / name), numbers(saved)) << name;
  }
  ASSERT_EQ(run("convert '" + saved.string() + "' '" + (dir / "pl.csv").string() +
                "' --csv-flavour semicolon"),
            0);
  // The results file's date and time carried over as when the record was taken.
  const std::string plHeader =
      ReadAll(dir / "pl.csv").substr(0, ReadAll(dir / "pl.csv").find('\n'));
  EXPECT_EQ(plHeader.rfind("time [s] from 2026-12-16T08:00:00.000", 0), 0u) << plHeader;
  // The header was cut at "\n", so the "\r" of the CRLF line end is still there and has to be
  // matched.
  EXPECT_TRUE(plHeader.ends_with(";INP1 [counts];INP2 [counts]\r")) << plHeader;
  EXPECT_EQ(run("convert '" + saved.string() + "' '" + (dir / "a.xyz").string() + "'"), 2);
  EXPECT_NE(ReadAll(dir / "err.txt").find("a.xyz: no format for this extension"),
            std::string::npos);
  const auto bad = dir.Write("bad.csv", "INP1,INP2\n1,2\n3\n");
  EXPECT_EQ(run("convert '" + bad.string() + "' '" + (dir / "b.sr").string() + "'"), 1);
  EXPECT_NE(ReadAll(dir / "err.txt").find("bad.csv: line 3: a channel is missing on this line"),
            std::string::npos)
      << ReadAll(dir / "err.txt");
  // A failed read must leave no output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "b.sr"));
  // A flavour that is not known is wrong usage, status 2, even though the output here is .sr and
  // not CSV.
  EXPECT_EQ(run("convert '" + saved.string() + "' x.sr --csv-flavour tab"), 2);
  EXPECT_NE(ReadAll(dir / "err.txt").find("--csv-flavour takes comma or semicolon, not 'tab'"),
            std::string::npos);
}

}  // namespace
