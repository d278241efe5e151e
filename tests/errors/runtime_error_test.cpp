/*
 * Checks the wording of error messages: the text chosen for an errno value together with the kind
 * of file access, and the rule that decides whether a message gets a closing period. Both are
 * compared as exact strings.
 */
#include "errors/runtime_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using files::FileAccess;

struct ErrnoCase {
  int error;
  FileAccess access;
  const char* message;
};

class FileErrorMessageTest : public testing::TestWithParam<ErrnoCase> {};

TEST_P(FileErrorMessageTest, GivesTheRuntimeMessage) {
  EXPECT_EQ(files::FileErrorMessage(GetParam().error, GetParam().access), GetParam().message);
}

// The access matters for some errors: ENOENT is a missing file when reading but an invalid name
// when creating. Errors without a wording of their own show their number, here the Linux values,
// such as 36 for ENAMETOOLONG.
INSTANTIATE_TEST_SUITE_P(
    Table, FileErrorMessageTest,
    testing::Values(ErrnoCase{ENOENT, FileAccess::Read, "File not found"},
                    ErrnoCase{ENOENT, FileAccess::Create, "Invalid filename"},
                    ErrnoCase{ENOTDIR, FileAccess::Create, "Invalid filename"},
                    ErrnoCase{ENOTDIR, FileAccess::Read, "I/O error 20"},
                    ErrnoCase{EACCES, FileAccess::Read, "File access denied"},
                    ErrnoCase{EPERM, FileAccess::Create, "File access denied"},
                    ErrnoCase{EROFS, FileAccess::Create, "File access denied"},
                    ErrnoCase{EISDIR, FileAccess::Read, "File access denied"},
                    ErrnoCase{EISDIR, FileAccess::Create, "File access denied"},
                    ErrnoCase{EMFILE, FileAccess::Read, "Too many open files"},
                    ErrnoCase{ENFILE, FileAccess::Create, "Too many open files"},
                    ErrnoCase{ENOSPC, FileAccess::Create, "Disk full"},
                    ErrnoCase{EDQUOT, FileAccess::Create, "Disk full"},
                    ErrnoCase{EIO, FileAccess::Read, "I/O error 5"},
                    ErrnoCase{ENAMETOOLONG, FileAccess::Create, "I/O error 36"}));

// The last byte is compared with '.' (0x2E), and only a greater one gets a period: '/' is 0x2F and
// does, '-' (0x2D) and the quote (0x27) do not.
TEST(WithFinalPeriodTest, AddsPeriodAfterCharactersSortingAfterPeriod) {
  EXPECT_EQ(errors::WithFinalPeriod("File not found"), "File not found.");
  EXPECT_EQ(errors::WithFinalPeriod("I/O error 5"), "I/O error 5.");
  EXPECT_EQ(errors::WithFinalPeriod("'' is not a valid integer value"),
            "'' is not a valid integer value.");
  EXPECT_EQ(errors::WithFinalPeriod("ends with a slash/"), "ends with a slash/.");
  EXPECT_EQ(errors::WithFinalPeriod("already."), "already.");
  EXPECT_EQ(errors::WithFinalPeriod("truncated..."), "truncated...");
  EXPECT_EQ(errors::WithFinalPeriod("a dash-"), "a dash-");
  EXPECT_EQ(errors::WithFinalPeriod("quoted '"), "quoted '");
  EXPECT_EQ(errors::WithFinalPeriod(""), "");
  // The last byte, 0x85, has to compare as unsigned; as a signed char it would be negative and
  // sort before the period.
  EXPECT_EQ(errors::WithFinalPeriod("byte \xC4\x85"), "byte \xC4\x85.");
}

}  // namespace
