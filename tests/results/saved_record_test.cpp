/*
 * Reads results files back and checks either the record or the reason for refusing it. Each test
 * puts a file into a temporary folder, from SaveResultsFile for the round trip and from literal
 * text otherwise, and passes its path to ReadSavedRecord. A success carries the samples and, as
 * the round trip checks, the rate text; a refusal carries no record but a problem with a line
 * number and a description. The bad-file cases build on kHeader, so their line numbers depend on
 * its length.
 */
#include "results/saved_record.h"
#include "acquisition/sample_buffers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "results/results_file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Shared by the cases without column heads, whose message is the same and whose line number
// differs.
constexpr char kNoHeads[] =
    "no line of column heads \"NR INP1 INP2\" (which comes before the samples in a results file) "
    "up to the file's end";

constexpr char kHeader[] =
    "Data pomiaru - 6.12.2026\r\nCzas pomiaru - 13:05:09\r\n \r\n \r\n"
    "Czestotliwosc probkowania - 1kHz\r\n \r\n \r\nNR         INP1           INP2     \r\n \r\n";

// Whatever locale wrote it: the header lines are taken as they are.
class SavedRecordLocaleTest : public testing::TestWithParam<const char*> {};

TEST_P(SavedRecordLocaleTest, AFileThisProgramWroteReadsBack) {
  TempDir dir;
  acquisition::SampleBuffers buffers;
  for (int i = 0; i < 1024; ++i) {
    // Over the 1024 samples the first channel runs from -2047 up to -1024 and the second from 2048
    // down to 1025. Their ranges do not meet, so swapped channels would be noticed.
    buffers.Inp1[i] = i % 4096 - 2047;
    buffers.Inp2[i] = 2048 - i;
  }
  const auto file = dir / "wyniki.txt";
  // An evening time brings out the locale's designator or its 24-hour form in the header.
  results::SaveResultsFile(QString::fromStdString(file.string()),
                           {{buffers.Inp1.data(), 1024}, {buffers.Inp2.data(), 1024}, "12,5MHz"},
                           QDateTime(QDate(2026, 12, 6), QTime(19, 3, 9)), QLocale(GetParam()));
  const results::ReadRecord read = results::ReadSavedRecord(file);
  // On failure the reader's own line and reason are printed, which tells more than a missing
  // record.
  ASSERT_TRUE(read.record) << read.problem.line << ": " << read.problem.what;
  // Must hold before the loop indexes the samples.
  ASSERT_EQ(read.record->samples.size(), 1024u);
  EXPECT_EQ(read.record->rateText, "12,5MHz");
  for (std::size_t i = 0; i < 1024; ++i) {
    EXPECT_EQ(read.record->samples[i], (card::SamplePair{buffers.Inp1[i], buffers.Inp2[i]}));
  }
}

// These locales write the time line quite differently, with words between the numbers, a
// designator in front or text outside ASCII. None of that may keep the reader from finding the
// column heads.
INSTANTIATE_TEST_SUITE_P(Locales, SavedRecordLocaleTest,
                         testing::Values("pl_PL", "C", "fr_CA", "ko_KR", "ar_EG", "dz_BT"));

// Line ends as editors leave them.
struct EndingCase {
  const char* name;
  const char* text;
};

class SavedRecordEndingTest : public testing::TestWithParam<EndingCase> {};

// All texts hold the same three samples, so one expected list serves every case. The value 63488
// does not fit a signed 16-bit number and shows that samples are read wider than that.
TEST_P(SavedRecordEndingTest, Reads) {
  TempDir dir;
  const results::ReadRecord read = results::ReadSavedRecord(dir.Write("w.txt", GetParam().text));
  ASSERT_TRUE(read.record) << read.problem.line << ": " << read.problem.what;
  EXPECT_EQ(read.record->samples, (std::vector<card::SamplePair>{{-5, 7}, {63488, -2047}, {0, 0}}));
}

// The cases also vary what surrounds the samples: heads parted by tabs or single spaces, with or
// without a blank line after them, several spaces between numbers, and blank lines at the end. In
// the last case the byte-order mark touches the first head, which must still be recognised.
INSTANTIATE_TEST_SUITE_P(
    Endings, SavedRecordEndingTest,
    testing::Values(
        EndingCase{"CrLf", "x\r\nNR INP1 INP2\r\n \r\n0 -5 7\r\n1 63488 -2047\r\n2 0 0\r\n"},
        EndingCase{"Lf", "x\nNR INP1 INP2\n \n0 -5 7\n1 63488 -2047\n2 0 0\n"},
        EndingCase{"NoFinalEnd", "NR\tINP1\tINP2\r\n0 -5 7\r\n1 63488 -2047\r\n2 0 0"},
        EndingCase{"BlankAtTheEnd", "NR INP1 INP2\n0  -5  7\n1 63488 -2047\n2 0 0\n\n  \n"},
        // What many editors make of a saved file: a UTF-8 byte-order mark first.
        EndingCase{"ByteOrderMark",
                   "\xEF\xBB\xBFx\r\nNR INP1 INP2\r\n0 -5 7\r\n1 63488 -2047\r\n2 0 0\r\n"},
        EndingCase{"ByteOrderMarkBeforeHeads",
                   "\xEF\xBB\xBFNR INP1 INP2\n0 -5 7\n1 63488 -2047\n2 0 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files that are not results files: the line and what is wrong there.
struct BadCase {
  const char* name;
  // A std::string, because many cases join kHeader with further lines.
  std::string text;
  // Counted from 1; 0 means that the file had no line at all.
  int line;
  std::string what;
};

class SavedRecordBadTest : public testing::TestWithParam<BadCase> {};

TEST_P(SavedRecordBadTest, IsRefusedWithItsLine) {
  TempDir dir;
  const results::ReadRecord read = results::ReadSavedRecord(dir.Write("w.txt", GetParam().text));
  // One bad line refuses the whole file; the good samples before it are not handed out.
  EXPECT_FALSE(read.record);
  EXPECT_EQ(read.problem.line, GetParam().line);
  EXPECT_EQ(read.problem.what, GetParam().what);
}

// Line numbers are 9 plus the position among the samples: in Skipped the third sample line is
// wrong, giving 12. When something is missing, the last line of the file is named, and a final
// line end does not count as a further line. Huge has 20 digits, too many for a 64-bit integer,
// and a quoted line of 100 characters is cut to 60 and three dots.
INSTANTIATE_TEST_SUITE_P(
    Files, SavedRecordBadTest,
    testing::Values(
        BadCase{"Empty", "", 0, kNoHeads}, BadCase{"NoHeads", "0 1 2\r\n1 2 3\r\n", 2, kNoHeads},
        BadCase{"NoHeadsNoFinalNewline", "a\nb", 2, kNoHeads},
        BadCase{"HeadsOnly", std::string(kHeader), 9, "no sample line after the column heads"},
        BadCase{"TwoNumbers", std::string(kHeader) + "0 1 2\r\n1 5\r\n", 11,
                "not a sample line of three integers: '1 5'"},
        BadCase{"FourNumbers", std::string(kHeader) + "0 1 2 3\r\n", 10,
                "not a sample line of three integers: '0 1 2 3'"},
        BadCase{"NotANumber", std::string(kHeader) + "0 1 2\r\n1 x 3\r\n", 11,
                "not a sample line of three integers: '1 x 3'"},
        BadCase{"Fraction", std::string(kHeader) + "0 1.5 2\r\n", 10,
                "not a sample line of three integers: '0 1.5 2'"},
        BadCase{"PlusSign", std::string(kHeader) + "0 +1 2\r\n", 10,
                "not a sample line of three integers: '0 +1 2'"},
        BadCase{"WrongFirstNumber", std::string(kHeader) + "1 1 2\r\n", 10,
                "sample number 1 where 0 was due"},
        BadCase{"Skipped", std::string(kHeader) + "0 1 2\r\n1 1 2\r\n3 1 2\r\n", 12,
                "sample number 3 where 2 was due"},
        BadCase{"Repeated", std::string(kHeader) + "0 1 2\r\n0 1 2\r\n", 11,
                "sample number 0 where 1 was due"},
        BadCase{"Huge", std::string(kHeader) + "0 1 99999999999999999999\r\n", 10,
                "not a sample line of three integers: '0 1 99999999999999999999'"},
        BadCase{"LongLineQuotedShort", std::string(kHeader) + std::string(100, 'z') + "\r\n", 10,
                "not a sample line of three integers: '" + std::string(60, 'z') + "...'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SavedRecordTest, MoreSamplesThanTheCardHoldsAreRefused) {
  TempDir dir;
  std::string text = kHeader;
  // The bound is inclusive, so 32769 lines are written, one more than allowed, with correct
  // numbers throughout.
  for (int i = 0; i <= 32768; ++i) text += std::to_string(i) + " 0 0\r\n";
  const results::ReadRecord read = results::ReadSavedRecord(dir.Write("w.txt", text));
  EXPECT_FALSE(read.record);
  EXPECT_EQ(read.problem.line, 9 + 32769);
  EXPECT_EQ(read.problem.what, "more than 32768 samples");
}

TEST(SavedRecordTest, AFileThatCannotBeReadGivesTheSystemsReason) {
  TempDir dir;
  EXPECT_EQ(results::ReadSavedRecord(dir / "missing.txt").problem.what,
            "No such file or directory");
  // No line was read, so there is none to name.
  EXPECT_EQ(results::ReadSavedRecord(dir / "missing.txt").problem.line, 0);
  EXPECT_EQ(results::ReadSavedRecord(dir.path()).problem.what, "Is a directory");
  const auto locked = dir.Write("locked.txt", std::string(kHeader) + "0 1 2\r\n");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // Lets another user pass through the folder, so that the refusal comes from the file's own
  // permissions and not from the folder, which would give the same text.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  testing_support::ChildLimits asNobody;
  // Root could read the file in spite of its permissions, so the child switches user; an ordinary
  // user is refused without that.
  if (::geteuid() == 0) asNobody.user = 65534;
  EXPECT_EQ(testing_support::RunInChild(
                asNobody, [&] { return results::ReadSavedRecord(locked).problem.what; }),
            "Permission denied");
}

}  // namespace
