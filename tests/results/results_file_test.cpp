#include "results/results_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/sample_buffers.h"
#include "card/runtime_error.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ChildLimits;
using testing_support::ReadAll;
using testing_support::RunInChild;
using testing_support::TempDir;

const QDateTime kSavedAt(QDate(2026, 12, 6), QTime(13, 5, 9));
constexpr uid_t kNobody = 65534;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) lines.push_back("<unterminated>" + text.substr(start));
  return lines;
}

QString Name(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// Saves and returns the error box's message, or "" when the save succeeded.
std::string SaveMessage(const QString& name, const results::Record& record) {
  try {
    results::SaveResultsFile(name, record, kSavedAt, QLocale(QLocale::Polish, QLocale::Poland));
  } catch (const card::RuntimeError& error) {
    return error.what();
  }
  return "";
}

std::vector<std::string> FolderContent(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ResultsFileTest : public testing::Test {
 protected:
  // A recognisable record: sample i holds i - 2047 and 2047 - i on the two channels.
  void FillRamp() {
    for (std::size_t i = 0; i < acquisition::kBufferLength; ++i) {
      buffers->Inp1[i] = static_cast<std::int32_t>(i) - 2047;
      buffers->Inp2[i] = 2047 - static_cast<std::int32_t>(i);
    }
  }
  results::Record RecordOf(std::uint16_t lastIndex, std::string_view rate = "1kHz") {
    return {*buffers, lastIndex, rate};
  }

  TempDir dir;
  std::unique_ptr<acquisition::SampleBuffers> buffers =
      std::make_unique<acquisition::SampleBuffers>();
};

TEST_F(ResultsFileTest, RightAfterStartGivesHeaderAnd512LinesOfZeros) {
  ASSERT_EQ(SaveMessage(Name(dir / "wyniki.txt"), RecordOf(511)), "");
  const std::vector<std::string> lines = Lines(ReadAll(dir / "wyniki.txt"));
  ASSERT_EQ(lines.size(), 521u);
  const std::vector<std::string> header = {"Data pomiaru - 6.12.2026",
                                           "Czas pomiaru - 13:05:09",
                                           " ",
                                           " ",
                                           "Czestotliwosc probkowania - 1kHz",
                                           " ",
                                           " ",
                                           "NR         INP1           INP2     ",
                                           " "};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9), header);
  EXPECT_EQ(lines[9], "0         0         0");
  EXPECT_EQ(lines[520], "511         0         0");
}

TEST_F(ResultsFileTest, FullLengthRecordWritesEverySampleWithSigns) {
  FillRamp();
  ASSERT_EQ(SaveMessage(Name(dir / "w.txt"), RecordOf(32767, "12,5MHz")), "");
  const std::vector<std::string> lines = Lines(ReadAll(dir / "w.txt"));
  ASSERT_EQ(lines.size(), 9u + 32768u);
  EXPECT_EQ(lines[4], "Czestotliwosc probkowania - 12,5MHz");
  EXPECT_EQ(lines[9], "0         -2047         2047");
  EXPECT_EQ(lines[9 + 2047], "2047         0         0");
  EXPECT_EQ(lines.back(), "32767         30720         -30720");
}

TEST_F(ResultsFileTest, SavingTwiceLeavesOnlyTheSecondFile) {
  FillRamp();
  ASSERT_EQ(SaveMessage(Name(dir / "w.txt"), RecordOf(32767)), "");
  ASSERT_EQ(SaveMessage(Name(dir / "w.txt"), RecordOf(511, "50MHz")), "");
  const std::vector<std::string> lines = Lines(ReadAll(dir / "w.txt"));
  EXPECT_EQ(lines.size(), 521u);
  EXPECT_EQ(lines[4], "Czestotliwosc probkowania - 50MHz");
  EXPECT_EQ(FolderContent(dir.path()), std::vector<std::string>{"w.txt"});
}

TEST_F(ResultsFileTest, RelativeNameIsTakenAgainstTheCurrentDirectory) {
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::string message = SaveMessage("sub.txt", RecordOf(511));
  std::filesystem::current_path(before);
  EXPECT_EQ(message, "");
  EXPECT_TRUE(std::filesystem::exists(dir / "sub.txt"));
}

struct ClockCase {
  QLocale::Language language;
  QLocale::Territory territory;
  QTime time;
  const char* dateLine;
  const char* timeLine;
};

class LocaleHeaderTest : public testing::TestWithParam<ClockCase> {};

TEST_P(LocaleHeaderTest, DateAndTimeFollowTheLocale) {
  const ClockCase& c = GetParam();
  const QByteArray header = results::HeaderLines(QDateTime(QDate(2026, 12, 6), c.time),
                                                 QLocale(c.language, c.territory), "1kHz");
  const std::vector<std::string> lines = Lines(header.toStdString());
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], std::string("Data pomiaru - ") + c.dateLine);
  EXPECT_EQ(lines[1], std::string("Czas pomiaru - ") + c.timeLine);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleHeaderTest,
    testing::Values(
        // 12-hour clock, hour without leading zero, AM/PM designator
        ClockCase{QLocale::English, QLocale::UnitedStates, {13, 5, 9}, "12/6/26", "1:05:09 PM"},
        ClockCase{QLocale::English, QLocale::UnitedStates, {0, 0, 0}, "12/6/26", "12:00:00 AM"},
        // 24-hour clocks with a leading zero, without one, and another separator
        ClockCase{QLocale::German, QLocale::Germany, {9, 5, 9}, "06.12.26", "09:05:09"},
        ClockCase{QLocale::Polish, QLocale::Poland, {9, 5, 9}, "6.12.2026", "09:05:09"},
        ClockCase{QLocale::Finnish, QLocale::Finland, {9, 5, 9}, "6.12.2026", "9.05.09"},
        // designator first; quoted text after the minutes stays after the seconds
        ClockCase{QLocale::Korean,
                  QLocale::SouthKorea,
                  {21, 5, 9},
                  "26. 12. 6.",
                  "\xEC\x98\xA4\xED\x9B\x84 9:05:09"},
        ClockCase{QLocale::Bulgarian,
                  QLocale::Bulgaria,
                  {21, 5, 9},
                  "6.12.26 \xD0\xB3.",
                  "21:05:09 \xD1\x87."}));

TEST(TimeFormatTest, SecondsGoAfterTheMinutesWithTheSameSeparator) {
  EXPECT_EQ(results::TimeFormatWithSeconds(QLocale(QLocale::English, QLocale::UnitedStates)),
            "h:mm:ss AP");
  EXPECT_EQ(results::TimeFormatWithSeconds(QLocale(QLocale::Finnish, QLocale::Finland)), "H.mm.ss");
  EXPECT_EQ(results::TimeFormatWithSeconds(QLocale::c()), "HH:mm:ss");  // already has them
}

// Error cases that need nothing but folders and names.
struct NameCase {
  const char* label;
  std::function<QString(const TempDir&)> name;
  const char* message;
};

class FileNameErrorTest : public ResultsFileTest, public testing::WithParamInterface<NameCase> {};

TEST_P(FileNameErrorTest, ShowsTheRuntimeMessageAndWritesNothing) {
  dir.Write("plain.txt", "old");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(SaveMessage(GetParam().name(dir), RecordOf(511)), GetParam().message);
  EXPECT_EQ(FolderContent(dir.path()), (std::vector<std::string>{"folder", "plain.txt"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
  EXPECT_EQ(ReadAll(dir / "plain.txt"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameErrorTest,
    testing::Values(NameCase{"MissingFolder",
                             [](const TempDir& d) { return Name(d / "none" / "w.txt"); },
                             "Invalid filename"},
                    NameCase{"FileAsFolder",
                             [](const TempDir& d) { return Name(d / "plain.txt" / "w.txt"); },
                             "Invalid filename"},
                    NameCase{"FolderAsName", [](const TempDir& d) { return Name(d / "folder"); },
                             "File access denied"},
                    NameCase{"Empty", [](const TempDir&) { return QString(); }, "I/O error 105"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.label; });

// A folder the user may not write into, seen as an ordinary user (root writes anywhere).
class AccessTest : public ResultsFileTest {
 protected:
  void SetUp() override {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::create_directory(dir / "locked");
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::chown((dir / "locked").c_str(), kNobody, kNobody), 0);
    }
  }
  // Runs the save as an ordinary user; returns the message and leaves the folder read-only.
  std::string SaveAsUser(const std::filesystem::path& file) {
    if (std::filesystem::exists(file) && ::geteuid() == 0) {
      EXPECT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    }
    std::filesystem::permissions(
        dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ChildLimits limits;
    if (::geteuid() == 0) limits.user = kNobody;
    return RunInChild(limits, [&] { return SaveMessage(Name(file), RecordOf(511)); });
  }
};

TEST_F(AccessTest, FolderThatRefusesANewFileIsAccessDenied) {
  EXPECT_EQ(SaveAsUser(dir / "locked" / "w.txt"), "File access denied");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
}

TEST_F(AccessTest, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
  dir.Write("locked/w.txt", "old");
  EXPECT_EQ(SaveAsUser(dir / "locked" / "w.txt"), "");
  EXPECT_EQ(Lines(ReadAll(dir / "locked" / "w.txt")).size(), 521u);
  EXPECT_EQ(FolderContent(dir / "locked"), std::vector<std::string>{"w.txt"});
}

TEST_F(ResultsFileTest, NoFreeFileSlotIsTooManyOpenFiles) {
  const std::string message = RunInChild({.user = std::nullopt, .noFreeFileSlots = true}, [&] {
    return SaveMessage(Name(dir / "w.txt"), RecordOf(511));
  });
  EXPECT_EQ(message, "Too many open files");
  EXPECT_FALSE(std::filesystem::exists(dir / "w.txt"));
}

// A small tmpfs, so the file system really fills up; mounting it needs root.
class FullDiskTest : public ResultsFileTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    mountPoint_ = dir / "small";
    std::filesystem::create_directory(mountPoint_);
    if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  std::filesystem::path mountPoint_;
  bool mounted_ = false;
};

TEST_F(FullDiskTest, FullFileSystemIsDiskFullAndTheOldFileStays) {
  FillRamp();
  const std::string oldResults = "old results\r\n";
  testing_support::TempDir::WriteAt(mountPoint_ / "w.txt", oldResults);
  EXPECT_EQ(SaveMessage(Name(mountPoint_ / "w.txt"), RecordOf(32767)), "Disk full");
  EXPECT_EQ(ReadAll(mountPoint_ / "w.txt"), oldResults);
  EXPECT_EQ(FolderContent(mountPoint_), std::vector<std::string>{"w.txt"});
  // A record that fits still saves afterwards.
  EXPECT_EQ(SaveMessage(Name(mountPoint_ / "w.txt"), RecordOf(511)), "");
}

TEST_F(FullDiskTest, ReadOnlyFileSystemIsAccessDenied) {
  ASSERT_EQ(::mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(SaveMessage(Name(mountPoint_ / "w.txt"), RecordOf(511)), "File access denied");
}

// An output that fails on a chosen call with a chosen error number.
class FailingOutput : public results::OutputFile {
 public:
  enum class Step { Open, Write, Commit };
  FailingOutput(Step step, int failingWrite, int error)
      : step_(step), failingWrite_(failingWrite), error_(error) {}
  int Open() override { return step_ == Step::Open ? error_ : 0; }
  int Write(const char*, std::size_t size) override {
    ++writes;
    written += size;
    return step_ == Step::Write && writes == failingWrite_ ? error_ : 0;
  }
  int Commit() override {
    committed = step_ != Step::Commit;
    return step_ == Step::Commit ? error_ : 0;
  }
  int writes = 0;
  std::size_t written = 0;
  bool committed = false;

 private:
  Step step_;
  int failingWrite_;
  int error_;
};

struct InjectedCase {
  FailingOutput::Step step;
  int failingWrite;
  int error;
  const char* message;
};

class InjectedFailureTest : public ResultsFileTest,
                            public testing::WithParamInterface<InjectedCase> {};

TEST_P(InjectedFailureTest, EndsTheSaveAtTheFailingStep) {
  FillRamp();
  const InjectedCase& c = GetParam();
  FailingOutput output(c.step, c.failingWrite, c.error);
  std::string message;
  try {
    results::WriteResults(output, RecordOf(32767), kSavedAt, QLocale::c());
  } catch (const card::RuntimeError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, c.message);
  EXPECT_FALSE(output.committed);
  if (c.step == FailingOutput::Step::Write) {
    EXPECT_EQ(output.writes, c.failingWrite);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InjectedFailureTest,
    testing::Values(InjectedCase{FailingOutput::Step::Write, 3, ENOSPC, "Disk full"},
                    InjectedCase{FailingOutput::Step::Write, 1, EDQUOT, "Disk full"},
                    InjectedCase{FailingOutput::Step::Commit, 0, ENOSPC, "Disk full"},
                    InjectedCase{FailingOutput::Step::Write, 2, EIO, "I/O error 5"},
                    InjectedCase{FailingOutput::Step::Open, 0, EROFS, "File access denied"},
                    InjectedCase{FailingOutput::Step::Open, 0, ENFILE, "Too many open files"}));

}  // namespace
