// A small fuzzing loop over every reader: this program's own files with bytes flipped, cut or
// repeated (seeded, so a failure comes back), each read without a crash, an exception or a
// large allocation, as a record or as a refusal that says what is wrong.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <numbers>
#include <random>

#include "formats/record_file.h"
#include "tests/support/temp_dir.h"

namespace {

using formats::Format;

// Whole counts in both channels, since a results file refuses fractions: INP1 a sine of 37 samples
// a period, INP2 a ramp from -250 to 240 in steps of 10. The empty units keep every format in
// counts.
std::string Original(Format format) {
  formats::RecordData record;
  record.sampleRateHz = 50e3;
  for (std::size_t i = 0; i < 300; ++i) {
    record.inp1.push_back(static_cast<std::int32_t>(
        std::lround(1800 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 37))));
    record.inp2.push_back(static_cast<std::int32_t>(i % 50) * 10 - 250);
  }
  return formats::RecordBytes(record, {}, format).toStdString();
}

// Works on its own copy, one to four edits in turn, each on the result of the one before. A cut
// can leave nothing, which ends the edits early.
std::string Mutated(std::string bytes, std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 3);
  // Takes the size anew at each call, as cuts and insertions change it. It must not run on an
  // empty string, where size() - 1 would wrap round.
  const auto at = [&] {
    return std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
  };
  const int edits = std::uniform_int_distribution<int>(1, 4)(random);
  for (int e = 0; e < edits && !bytes.empty(); ++e) {
    switch (kind(random)) {
      case 0:  // one byte to any value
        bytes[at()] = static_cast<char>(random());
        break;
      case 1:  // one bit
        bytes[at()] ^= static_cast<char>(1 << (random() % 8));
        break;
      case 2:  // cut
        bytes.resize(at());
        break;
      default: {  // a stretch repeated
        const std::size_t from = at();
        // Up to 63 bytes, held to what is left after `from`: with 10 bytes left, a draw of 40
        // repeats 10. substr copies them before the string grows.
        const std::size_t length = std::min<std::size_t>(bytes.size() - from, random() % 64);
        bytes.insert(at(), bytes.substr(from, length));
      }
    }
  }
  return bytes;
}

class MutatedFileTest : public testing::TestWithParam<std::pair<Format, const char*>> {};

TEST_P(MutatedFileTest, EveryMutationIsReadOrRefused) {
  const auto [format, name] = GetParam();
  const std::string original = Original(format);
  // One generator runs through all of a format's mutations, so reaching mutation k again means
  // drawing those before it too.
  std::mt19937 random(static_cast<unsigned>(format) * 7919 + 1);
  testing_support::TempDir dir;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  int refused = 0;
  constexpr int kMutations = 400;
  for (int k = 0; k < kMutations; ++k) {
    const std::string bytes = Mutated(original, random);
    formats::ReadRecordFile read;
    ASSERT_NO_THROW(read = formats::ReadRecord(dir.Write(name, bytes))) << "mutation " << k;
    if (read.record) {
      EXPECT_EQ(read.record->inp1.size(), read.record->inp2.size()) << "mutation " << k;
      EXPECT_LE(read.record->inp1.size(), 32768u);
    } else {
      EXPECT_FALSE(read.problem.what.empty()) << "mutation " << k;
      // Bounds how much of a damaged file a refusal may quote.
      EXPECT_LE(read.problem.what.size() + read.problem.where.size(), 200u) << read.problem.what;
      ++refused;
    }
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is a high-water mark in kB on Linux, so memory already freed still counts; the limit
  // is 100 MB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "kB more at the peak";
  // Shows that the edits do damage files, and that the refusal checks above ran.
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, MutatedFileTest,
    testing::Values(std::pair{Format::Sigrok, "m.sr"}, std::pair{Format::CsvComma, "m.csv"},
                    std::pair{Format::CsvSemicolon, "m.csv"}, std::pair{Format::Wav, "m.wav"},
                    std::pair{Format::ResultsText, "m.txt"}),
    [](const auto& info) {
      // Indexed by the enum's value, so the names must stay in Format's order.
      return std::string(std::array{"Sigrok", "CsvComma", "CsvSemicolon", "Wav",
                                    "ResultsText"}[static_cast<int>(info.param.first)]);
    });

}  // namespace
