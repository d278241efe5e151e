// oscyloskop-record spectrum: the figures of a saved record per channel, as text, CSV or bins.
#include "tools/record/spectrum_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "formats/record_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// 4096 samples at 1 MHz: a 1500-count sine at 50.3 bins with its 2nd harmonic at -40 dBc on
// INP1; INP2 flat.
std::filesystem::path SavedRecord(const TempDir& dir, const formats::ChannelUnits& units) {
  formats::RecordData record;
  // With 4096 samples at 1 MHz one bin is 1e6 / 4096 = 244.14 Hz, so the sine at 50.3 bins lies
  // near 12.28 kHz.
  record.sampleRateHz = 1e6;
  for (std::size_t i = 0; i < 4096; ++i) {
    const double x = 2 * std::numbers::pi * static_cast<double>(i) / 4096;
    // The harmonic is at 2 * 50.3 = 100.6 bins with 15 counts against 1500, a ratio of 0.01, which
    // is the -40 dB expected as THD.
    record.inp1.push_back(static_cast<std::int32_t>(
        std::lround(1500 * std::sin(50.3 * x) + 15 * std::sin(100.6 * x))));
    record.inp2.push_back(0);
  }
  // The name is fixed, so a second record in the same folder would replace the first; tests that
  // need two use two TempDirs.
  const auto file = dir / "r.sr";
  formats::SaveRecordFile(QString::fromStdString(file.string()), record, units,
                          formats::Format::Sigrok);
  return file;
}

TEST(SpectrumCommandTest, GivesEachChannelsFiguresAsCsv) {
  TempDir dir;
  const auto file = SavedRecord(dir, {});
  std::ostringstream out, errors;
  record_tool::SpectrumRequest request;
  request.csv = true;
  EXPECT_EQ(record_tool::Spectrum({file.string()}, request, out, errors), 0) << errors.str();
  std::istringstream lines(out.str());
  std::string header, inp1, inp2;
  std::getline(lines, header);
  std::getline(lines, inp1);
  std::getline(lines, inp2);
  EXPECT_EQ(header,
            "file,channel,window,fundamental frequency [Hz],fundamental [dBFS],THD [dB],THD+N "
            "[dB],SNR [dB],SINAD [dB],SFDR [dB],ENOB [bits],withheld");
  std::vector<std::string> fields;
  std::istringstream row(inp1);
  // getline yields no last field when the row ends in a comma, so a row of 12 columns with an
  // empty reason gives 11 fields.
  for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
  ASSERT_EQ(fields.size(), 11u) << inp1;  // the empty reason is no field of getline's
  EXPECT_EQ(fields[1], "INP1");
  EXPECT_EQ(fields[2], "blackman-harris");
  // The tolerance is a tenth of a bin. The tone lies 0.3 of a bin from the nearest one, so merely
  // naming the highest bin's frequency would fail.
  EXPECT_NEAR(std::stod(fields[3]), 50.3 * 1e6 / 4096, 0.1 * 1e6 / 4096);
  // Full scale is 2048 counts here: 1500 / 2048 is about -2.7 dBFS.
  EXPECT_NEAR(std::stod(fields[4]), 20 * std::log10(1500.0 / 2048), 0.05);
  EXPECT_NEAR(std::stod(fields[5]), -40, 0.2);  // THD
  // A flat channel has no fundamental: its figures are empty, and the reason given.
  EXPECT_EQ(inp2,
            file.string() + ",INP2,blackman-harris,,,,,,,,,no tone stands clear of the noise");
}

// A file in other units than the one before it gets a header row of its own.
TEST(SpectrumCommandTest, AHeaderRowForEachChangeOfUnits) {
  TempDir dir;
  const auto counts = SavedRecord(dir, {});
  const formats::ChannelUnits volts{measurements::ValueUnit{0.001, measurements::Unit::Volts},
                                    measurements::ValueUnit{0.001, measurements::Unit::Volts}};
  TempDir other;
  const auto inVolts = SavedRecord(other, volts);
  std::ostringstream out, errors;
  record_tool::SpectrumRequest request;
  request.csv = true;
  request.unit = spectrum::LevelUnit::Dbfs;
  // Counts, volts, counts: the records' units change twice, yet the fixed dBFS keeps the columns
  // alike and one header is enough.
  ASSERT_EQ(record_tool::Spectrum({counts.string(), inVolts.string(), counts.string()}, request,
                                  out, errors),
            0)
      << errors.str();
  // With no unit set, each file is given in the one that suits its record, so the same three files
  // now need three headers.
  request.unit.reset();
  std::ostringstream mixed;
  ASSERT_EQ(record_tool::Spectrum({counts.string(), inVolts.string(), counts.string()}, request,
                                  mixed, errors),
            0)
      << errors.str();
  const auto headers = [](const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // Data rows begin with the file's path, so "file," at the very start marks a header.
      if (line.rfind("file,", 0) == 0) found.push_back(line);
    }
    return found;
  };
  EXPECT_EQ(headers(out.str()).size(), 1u) << out.str();  // dBFS throughout
  const auto changes = headers(mixed.str());
  ASSERT_EQ(changes.size(), 3u) << mixed.str();
  EXPECT_NE(changes[0].find("[dBFS]"), std::string::npos);
  EXPECT_NE(changes[1].find("[dBV]"), std::string::npos);
  EXPECT_NE(changes[2].find("[dBFS]"), std::string::npos);
}

TEST(SpectrumCommandTest, UnitsFollowTheRecordAndBinsCoverTheBand) {
  TempDir dir;
  const formats::ChannelUnits volts{measurements::ValueUnit{0.001, measurements::Unit::Volts},
                                    measurements::ValueUnit{0.001, measurements::Unit::Volts}};
  const auto inVolts = SavedRecord(dir, volts);
  std::ostringstream out, errors;
  record_tool::SpectrumRequest request;  // dBV, the default for volts
  ASSERT_EQ(record_tool::Spectrum({inVolts.string()}, request, out, errors), 0) << errors.str();
  const std::string text = out.str();
  const auto at = text.find(" at ");
  ASSERT_NE(at, std::string::npos) << text;
  // 1500 counts of 0.001 V are 1.5 V peak, or 1.5 / sqrt(2) = 1.061 V rms, about 0.51 dBV. The
  // first " at " in the text is taken to be INP1's level.
  EXPECT_NEAR(std::stod(text.substr(at + 4)), 20 * std::log10(1.5 / std::numbers::sqrt2), 0.01);
  // The search starts at the number's first digit or sign, so the space it finds is the one
  // between number and unit.
  EXPECT_EQ(text.substr(text.find(' ', at + 4), 5), " dBV,") << text;

  // Counts cannot be given in volts: said, the status 1, the other files still done.
  TempDir counts;
  const auto inCounts = SavedRecord(counts, {});
  std::ostringstream out2, errors2;
  request.unit = record_tool::LevelUnit::Vrms;
  EXPECT_EQ(record_tool::Spectrum({inCounts.string(), inVolts.string()}, request, out2, errors2),
            1);
  EXPECT_EQ(errors2.str(), "oscyloskop-record: " + inCounts.string() +
                               ": the record is in converter counts: V needs volts (give --unit "
                               "dBFS)\n");
  EXPECT_NE(out2.str().find(inVolts.string() + " INP1"), std::string::npos);

  std::ostringstream bins, errors3;
  // Clears the Vrms left from the case above, which a record in counts would refuse; the level
  // falls back to dBFS, as the header shows.
  request = {};
  request.bins = true;
  ASSERT_EQ(record_tool::Spectrum({inCounts.string()}, request, bins, errors3), 0);
  std::istringstream rows(bins.str());
  std::size_t count = 0;
  for (std::string row; std::getline(rows, row);) ++count;
  // 1 + 2048 + 1 = 2050 lines: the bins at both 0 and N/2 are included.
  EXPECT_EQ(count, 1 + 4096 / 2 + 1);  // the header and bins 0 .. N/2
  EXPECT_EQ(bins.str().substr(0, bins.str().find('\n')), "frequency [Hz],INP1 [dBFS],INP2 [dBFS]");
}

}  // namespace
