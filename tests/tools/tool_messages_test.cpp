// The command-line tools' shared rule: a failure is said as "tool: file: reason" on the first
// line of standard error; exit status 2 for wrong usage, 1 for a failure at run time.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadAll;
using testing_support::TempDir;

// Runs each built program through the shell with arguments that must fail, and compares its exit
// status and first line of standard error with a table. Each ToolCase is one run: SetUp fills a
// scratch folder with the files that provoke the failures, Expanded puts that folder's path in
// place of "@", and the single test body does the rest. A new failure is covered by adding a row,
// plus a file in SetUp if it needs one.
struct ToolCase {
  const char* tool;       // the program's path
  const char* arguments;  // "@" stands for the scratch folder
  int status;
  const char* firstLine;  // of standard error; "@" stands for the scratch folder
};

std::string Expanded(std::string text, const std::string& folder) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, folder);
    // Going on after the inserted path keeps an "@" within the folder's own name from being
    // expanded again, which would never end.
    at += folder.size();
  }
  return text;
}

class ToolMessagesTest : public testing::TestWithParam<ToolCase> {
 protected:
  void SetUp() override {
    dir.Write("wyniki.txt", "NR INP1 INP2\r\n0 1 2\r\n1 3 4\r\n");
    // An ordinary file that the table uses as if it were a folder, as in "@/plain-file/sub", so
    // that writing beneath it must fail.
    dir.Write("plain-file", "");
    dir.Write("bar.txt/inside", "");  // bar.txt is a folder: kartolok cannot replace it
  }
  TempDir dir;
};

TEST_P(ToolMessagesTest, SaysTheFileAndReasonWithTheSharedStatus) {
  const ToolCase& c = GetParam();
  const std::string folder = dir.path().string();
  // Running inside the scratch folder puts stderr.txt and relative names such as bar.txt there,
  // and XDG_CONFIG_HOME points the program's settings there too.
  const std::string command = "cd '" + folder + "' && XDG_CONFIG_HOME='" + folder + "/config' '" +
                              c.tool + "' " + Expanded(c.arguments, folder) +
                              " >/dev/null 2>stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string errors = ReadAll(dir / "stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), c.status) << errors;
  // Text after the first line is ignored; if there is no newline, the whole output is compared.
  EXPECT_EQ(errors.substr(0, errors.find('\n')), Expanded(c.firstLine, folder));
}

// Wrong usage comes first, with status 2, then failures met while running, with status 1. The tool
// paths are macros that the build must define.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolMessagesTest,
    testing::Values(
        ToolCase{KARTOLOK_PATH, "--bogus", 2, "kartolok: unknown option: '--bogus'"},
        ToolCase{RECORD_TOOL_PATH, "measure --bogus", 2,
                 "oscyloskop-record: unknown option: '--bogus'"},
        ToolCase{CAPTURE_TOOL_PATH, "--bogus", 2, "oscyloskop-capture: unknown option: '--bogus'"},
        ToolCase{RECORD_TOOL_PATH, "convert @/wyniki.txt @/a.mp3", 2,
                 "oscyloskop-record: @/a.mp3: no format for this extension (give .sr, .csv, "
                 ".wav or .txt)"},
        ToolCase{KARTOLOK_PATH, "--simulate", 1, "kartolok: bar.txt: Is a directory"},
        ToolCase{RECORD_TOOL_PATH, "measure @/missing.txt", 1,
                 "oscyloskop-record: @/missing.txt: No such file or directory"},
        ToolCase{RECORD_TOOL_PATH, "convert @/wyniki.txt @/plain-file/a.sr", 1,
                 "oscyloskop-record: @/plain-file/a.sr: Invalid filename"},
        ToolCase{CAPTURE_TOOL_PATH, "--simulate --replay @/missing.csv", 1,
                 "oscyloskop-capture: @/missing.csv: No such file or directory"},
        ToolCase{CAPTURE_TOOL_PATH, "--simulate --count 1 --output @/plain-file/sub", 1,
                 "oscyloskop-capture: @/plain-file/sub: cannot keep records there: Not a "
                 "directory"},
        ToolCase{CAPTURE_TOOL_PATH,
                 "--simulate --count 1 --output @ --measurements @/plain-file/pomiary.csv", 1,
                 "oscyloskop-capture: @/plain-file/pomiary.csv: Not a directory"}));

}  // namespace
