/*
 * Checks how the first line of bar.txt is read and which error text each kind of failure gives.
 * Reading stops at a carriage return, at Ctrl-Z, at the end of the file or at a size limit, and
 * the line comes back unparsed. Failures arrive as exceptions, which a helper turns into text for
 * comparison.
 */
#include "card/bar_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "errors/runtime_error.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Catches only the program's own runtime error; an exception of another type escapes and fails the
// test.
std::string ErrorOf(const std::filesystem::path& file) {
  try {
    card::ReadFirstLine(file);
  } catch (const errors::RuntimeError& error) {
    return error.what();
  }
  return "no error";
}

// Both fields are std::string so that a case can hold a zero byte, which would cut a plain C
// string short.
struct LineCase {
  std::string content;
  std::string line;
};

class FirstLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(FirstLineTest, ReadsUpToCrOrCtrlZOrEnd) {
  TempDir dir;
  EXPECT_EQ(card::ReadFirstLine(dir.Write("bar.txt", GetParam().content)), GetParam().line);
}

// A line feed alone does not end the line, so "768\nmore\r\n" gives "768\nmore". The literal after
// \x1A is split because the hex escape would otherwise swallow the digits 999. The last case gives
// its lengths, 5 and 4, to keep the zero byte inside.
INSTANTIATE_TEST_SUITE_P(Endings, FirstLineTest,
                         testing::Values(LineCase{"$0300\r\n", "$0300"}, LineCase{"768", "768"},
                                         LineCase{"768\r\nsecond\r\n", "768"}, LineCase{"", ""},
                                         LineCase{"\r\n768\r\n", ""},
                                         LineCase{"768\nmore\r\n", "768\nmore"},
                                         LineCase{"768\n", "768\n"},
                                         LineCase{"768\x1A"
                                                  "999",
                                                  "768"},
                                         LineCase{"\x1A", ""}, LineCase{"76\r8", "76"},
                                         LineCase{std::string("7\0"
                                                              "68\r",
                                                              5),
                                                  std::string("7\0"
                                                              "68",
                                                              4)}));

TEST(FirstLineTest, LongLineWithoutEndIsReadWhole) {
  TempDir dir;
  const std::string big(10u << 20, '7');
  EXPECT_EQ(card::ReadFirstLine(dir.Write("bar.txt", big)).size(), big.size());
}

// The device yields zero bytes without end, so only the limit can stop the read; the test accepts
// from 1 MiB to 17 MiB.
TEST(FirstLineTest, EndlessSourceStopsAtTheLimit) {
  const std::string line = card::ReadFirstLine("/dev/zero");
  EXPECT_GE(line.size(), 1u << 20);
  EXPECT_LE(line.size(), 17u << 20);
}

TEST(BarFileErrorTest, MissingFileIsFileNotFound) {
  TempDir dir;
  EXPECT_EQ(ErrorOf(dir / "bar.txt"), "File not found");
}

TEST(BarFileErrorTest, FolderInItsPlaceIsAccessDenied) {
  TempDir dir;
  std::filesystem::create_directory(dir / "bar.txt");
  EXPECT_EQ(ErrorOf(dir / "bar.txt"), "File access denied");
}

TEST(BarFileErrorTest, UnreadableFileIsAccessDenied) {
  TempDir dir;
  // The child may run as another user, who must be able to pass through the folder to reach the
  // file.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const auto file = dir.Write("bar.txt", "768\r\n");
  ::chmod(file.c_str(), 0);
  // Root reads any file, so the read runs as an ordinary user.
  testing_support::ChildLimits limits;
  if (::geteuid() == 0) limits.user = 65534;
  // The change of user stays in the child, so the test process keeps its own rights.
  EXPECT_EQ(testing_support::RunInChild(limits, [&] { return ErrorOf(file); }),
            "File access denied");
}

TEST(BarFileErrorTest, MissingFolderOnThePathIsFileNotFound) {
  TempDir dir;
  EXPECT_EQ(ErrorOf(dir / "nowhere" / "bar.txt"), "File not found");
}

// A plain file in the middle of the path is ENOTDIR, 20 on Linux, which is reported by number
// instead of by a text of its own.
TEST(BarFileErrorTest, FileUsedAsFolderGivesItsErrorNumber) {
  TempDir dir;
  const auto file = dir.Write("plain", "x");
  EXPECT_EQ(ErrorOf(file / "bar.txt"), "I/O error 20");
}

// Opening a FIFO for reading normally blocks until a writer comes, and here none does.
TEST(BarFileErrorTest, FifoReadsAsEmptyInsteadOfHanging) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "bar.txt").c_str(), 0600), 0);
  EXPECT_EQ(card::ReadFirstLine(dir / "bar.txt"), "");
}

}  // namespace
