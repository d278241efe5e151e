/*
 * Checks how a record is saved as a CRLF text file of nine header lines and one line per sample,
 * and which message comes out when saving fails. ResultsFileTest gives each test its own folder
 * and sample buffers; SaveMessage runs the save and turns its exception into a string, while Lines
 * and FolderContent show what is left on disk. Derived fixtures add what a failure needs: a locked
 * folder, a small tmpfs or a table of cases. The locale tests call HeaderLines without touching a
 * file, and the injected failures drive WriteResults through a FailingOutput.
 */
#include "results/results_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/sample_buffers.h"
#include "errors/runtime_error.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ChildLimits;
using testing_support::ReadAll;
using testing_support::RunInChild;
using testing_support::TempDir;

// Day and month differ, the hour is past noon, and minute and second have one digit, so swapped
// fields, a 12-hour clock or missing zero padding would show in the header.
const QDateTime kSavedAt(QDate(2026, 12, 6), QTime(13, 5, 9));
// Stands in for an ordinary user, and for its group in chown, when the tests run as root, because
// root is not held back by permission bits.
constexpr uid_t kNobody = 65534;

// Splits at CRLF pairs only, so a lone LF stays inside its line and spoils the comparison. Text
// after the last CRLF becomes an extra marked entry: "a\r\nb" gives "a" and "<unterminated>b", and
// a missing final line end therefore changes the line count. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Moving on by 2 steps over both CR and LF; when no pair is left, start marks the beginning of
  // the unterminated rest.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // A text that ends in CRLF leaves start equal to its size, so nothing is added.
  if (start != text.size()) lines.push_back("<unterminated>" + text.substr(start));
  return lines;
}

// fromStdString reads the bytes as UTF-8.
QString Name(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// Saves and returns the error box's message, or "" when the save succeeded.
std::string SaveMessage(const QString& name, const results::Record& record) {
  try {
    // Time and locale are fixed here, so the header does not depend on the clock or the language
    // settings of the machine.
    results::SaveResultsFile(name, record, kSavedAt, QLocale(QLocale::Polish, QLocale::Poland));
  } catch (const errors::RuntimeError& error) {
    // Only errors::RuntimeError becomes a message. An exception of another type leaves the helper
    // and fails the test instead of passing for an expected text.
    return error.what();
  }
  return "";
}

// Names everything in the folder, hidden files too, so a temporary file left behind by a save
// makes the comparison fail.
std::vector<std::string> FolderContent(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives the entries in no specified order; sorting makes them comparable with
  // a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture object for each test, so no files or samples pass from one test
// to the next.
class ResultsFileTest : public testing::Test {
 protected:
  // A recognisable record: sample i holds i - 2047 and 2047 - i on the two channels.
  void FillRamp() {
    // The index is cast to a signed type before the subtraction; in std::size_t, 0 - 2047 would
    // wrap round to a huge number. Sample 0 becomes -2047 and 2047, and both channels pass through
    // zero at sample 2047.
    for (std::size_t i = 0; i < acquisition::kBufferLength; ++i) {
      buffers->Inp1[i] = static_cast<std::int32_t>(i) - 2047;
      buffers->Inp2[i] = 2047 - static_cast<std::int32_t>(i);
    }
  }
  // Takes the index of the last sample, not the number of samples: 511 gives 512 samples and 32767
  // gives 32768. Both channels get the same length.
  results::Record RecordOf(std::uint16_t lastIndex, std::string_view rate = "1kHz") {
    // Adding 1u widens the 16-bit index first, so even 65535 would give 65536 and not 0.
    const std::size_t n = lastIndex + 1u;
    return {{buffers->Inp1.data(), n}, {buffers->Inp2.data(), n}, rate};
  }

  TempDir dir;
  // make_unique value-initialises the buffers. The test for the state right after start counts on
  // zeros in them, so it must not call FillRamp.
  std::unique_ptr<acquisition::SampleBuffers> buffers =
      std::make_unique<acquisition::SampleBuffers>();
};

// Pins the exact layout: the Polish date without a leading zero, lines of a single space as
// separators, and the column heads with their padding.
TEST_F(ResultsFileTest, RightAfterStartGivesHeaderAnd512LinesOfZeros) {
  ASSERT_EQ(SaveMessage(Name(dir / "wyniki.txt"), RecordOf(511)), "");
  const std::vector<std::string> lines = Lines(ReadAll(dir / "wyniki.txt"));
  // 9 header lines and 512 samples make 521. The assertion also protects the fixed indexes below
  // from reading past the end.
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
  // Sample n stands at lines[9 + n], so sample 511 is at index 520.
  EXPECT_EQ(lines[520], "511         0         0");
}

// The ramp lets each expected value be worked out from its number: sample 32767 holds 32767 - 2047
// = 30720 on the first channel and -30720 on the second. The rate text has a comma and must reach
// the header unchanged.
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

// The first file is much longer than the second, 32768 samples against 512, so a save that
// overwrote without cutting off the old end would leave more than 521 lines.
TEST_F(ResultsFileTest, SavingTwiceLeavesOnlyTheSecondFile) {
  FillRamp();
  ASSERT_EQ(SaveMessage(Name(dir / "w.txt"), RecordOf(32767)), "");
  ASSERT_EQ(SaveMessage(Name(dir / "w.txt"), RecordOf(511, "50MHz")), "");
  const std::vector<std::string> lines = Lines(ReadAll(dir / "w.txt"));
  EXPECT_EQ(lines.size(), 521u);
  EXPECT_EQ(lines[4], "Czestotliwosc probkowania - 50MHz");
  // The folder holds the one file after both saves, so nothing used on the way to it stays behind.
  EXPECT_EQ(FolderContent(dir.path()), std::vector<std::string>{"w.txt"});
}

// The current directory belongs to the whole process, so the test changes it just for the save.
TEST_F(ResultsFileTest, RelativeNameIsTakenAgainstTheCurrentDirectory) {
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::string message = SaveMessage("sub.txt", RecordOf(511));
  // Set back before the checks, and before the fixture deletes the folder that was current
  // meanwhile.
  std::filesystem::current_path(before);
  EXPECT_EQ(message, "");
  EXPECT_TRUE(std::filesystem::exists(dir / "sub.txt"));
}

// One locale and time with the text expected after the fixed Polish labels of the first two header
// lines.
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
  // The date is the same for all cases; just the time and the locale vary.
  const QByteArray header = results::HeaderLines(QDateTime(QDate(2026, 12, 6), c.time),
                                                 QLocale(c.language, c.territory), "1kHz");
  const std::vector<std::string> lines = Lines(header.toStdString());
  // Stops here if the header is not nine complete lines, before they are indexed.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], std::string("Data pomiaru - ") + c.dateLine);
  EXPECT_EQ(lines[1], std::string("Czas pomiaru - ") + c.timeLine);
}

// The two American cases cover both ends of a 12-hour clock: hour 13 is written as 1 with PM, and
// hour 0 as 12 with AM. Text outside ASCII is given as escaped bytes and compared byte for byte.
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

// Line 2 reads as a time with seconds in every locale: hours, minutes and seconds in the
// locale's own way. Where the short format's separator is a word (fr_CA "HH 'h' mm", dz_BT), the
// locale's long format without its time zone says how seconds are written.
struct TimeLineCase {
  const char* locale;
  const char* morning;  // 07:03:09
  const char* evening;  // 19:03:09
};

class TimeLineTest : public testing::TestWithParam<TimeLineCase> {};

// The two times are twelve hours apart with equal minutes and seconds. A 12-hour locale therefore
// gives the same digits twice, and the designator alone tells them apart, as in 7:03:09 AM and
// 7:03:09 PM for en_US.
TEST_P(TimeLineTest, ReadsAsATimeWithSeconds) {
  const TimeLineCase& c = GetParam();
  for (const auto& [time, expected] :
       {std::pair{QTime(7, 3, 9), c.morning}, std::pair{QTime(19, 3, 9), c.evening}}) {
    const QByteArray header =
        results::HeaderLines(QDateTime(QDate(2026, 12, 6), time), QLocale(c.locale), "1kHz");
    // at() throws when the second line is missing, so a header that is too short fails the test
    // rather than reading out of bounds.
    EXPECT_EQ(Lines(header.toStdString()).at(1), std::string("Czas pomiaru - ") + expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TimeLineTest,
    testing::Values(
        TimeLineCase{"C", "07:03:09", "19:03:09"},
        TimeLineCase{"en_US", "7:03:09 AM", "7:03:09 PM"},
        TimeLineCase{"en_GB", "07:03:09", "19:03:09"},
        TimeLineCase{"pl_PL", "07:03:09", "19:03:09"},
        TimeLineCase{"de_DE", "07:03:09", "19:03:09"},
        TimeLineCase{"fr_CA", "07 h 03 min 09 s", "19 h 03 min 09 s"},
        TimeLineCase{"fi_FI", "7.03.09", "19.03.09"},
        TimeLineCase{"ko_KR", "\xEC\x98\xA4\xEC\xA0\x84 7:03:09",
                     "\xEC\x98\xA4\xED\x9B\x84 7:03:09"},
        TimeLineCase{"ja_JP", "7:03:09", "19:03:09"},
        TimeLineCase{"ar_EG", "\xD9\xA7:\xD9\xA0\xD9\xA3:\xD9\xA0\xD9\xA9 \xD8\xB5",
                     "\xD9\xA7:\xD9\xA0\xD9\xA3:\xD9\xA0\xD9\xA9 \xD9\x85"},
        TimeLineCase{"bg_BG", "7:03:09 \xD1\x87.", "19:03:09 \xD1\x87."},
        TimeLineCase{"nds_DE", "Kl. 7.03.09", "Kl. 19.03.09"},
        // "hours h minutes minutes:seconds", as the locale's long format has it
        TimeLineCase{
            "dz_BT",
            "\xE0\xBD\x86\xE0\xBD\xB4\xE0\xBC\x8B\xE0\xBD\x9A\xE0\xBD\xBC\xE0\xBD\x91\xE0"
            "\xBC\x8B \xE0\xBC\xA7 \xE0\xBD\xA6\xE0\xBE\x90\xE0\xBD\xA2\xE0\xBC\x8B\xE0\xBD"
            "\x98\xE0\xBC\x8B \xE0\xBC\xA0\xE0\xBC\xA3:\xE0\xBC\xA0\xE0\xBC\xA9 \xE0\xBD\xA6"
            "\xE0\xBE\x94\xE0\xBC\x8B\xE0\xBD\x86\xE0\xBC\x8B",
            "\xE0\xBD\x86\xE0\xBD\xB4\xE0\xBC\x8B\xE0\xBD\x9A\xE0\xBD\xBC\xE0\xBD\x91\xE0"
            "\xBC\x8B \xE0\xBC\xA7 \xE0\xBD\xA6\xE0\xBE\x90\xE0\xBD\xA2\xE0\xBC\x8B\xE0\xBD"
            "\x98\xE0\xBC\x8B \xE0\xBC\xA0\xE0\xBC\xA3:\xE0\xBC\xA0\xE0\xBC\xA9 \xE0\xBD\x95"
            "\xE0\xBE\xB1\xE0\xBD\xB2\xE0\xBC\x8B\xE0\xBD\x86\xE0\xBC\x8B"}),
    [](const auto& info) {
      // GoogleTest wants letters and digits in a parameter name, so the underscore of the locale
      // name is replaced: pl_PL runs as plxPL.
      std::string name = info.param.locale;
      std::replace(name.begin(), name.end(), '_', 'x');
      return name;
    });

// Looks at the format string itself, not at a formatted time. The seconds must stand before the
// AM/PM designator and take over the dot that Finnish puts between hours and minutes.
TEST(TimeFormatTest, SecondsGoAfterTheMinutesWithTheSameSeparator) {
  EXPECT_EQ(results::TimeFormatWithSeconds(QLocale(QLocale::English, QLocale::UnitedStates)),
            "h:mm:ss AP");
  EXPECT_EQ(results::TimeFormatWithSeconds(QLocale(QLocale::Finnish, QLocale::Finland)), "H.mm.ss");
  EXPECT_EQ(results::TimeFormatWithSeconds(QLocale::c()), "HH:mm:ss");  // already has them
}

// Error cases that need nothing but folders and names.
struct NameCase {
  const char* label;
  // A function, not a finished name, because the table is built before the test's temporary folder
  // exists; the test calls it with its own folder.
  std::function<QString(const TempDir&)> name;
  const char* message;
};

// The base fixture is already a testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FileNameErrorTest : public ResultsFileTest, public testing::WithParamInterface<NameCase> {};

TEST_P(FileNameErrorTest, ShowsTheRuntimeMessageAndWritesNothing) {
  // The file and the folder are made for every case, as the names in the table refer to them: one
  // uses the file as a folder, another uses the folder as a file.
  dir.Write("plain.txt", "old");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(SaveMessage(GetParam().name(dir), RecordOf(511)), GetParam().message);
  // A refused save must leave the folder as it was: no new entry, nothing inside the subfolder,
  // and the old file's text unchanged.
  EXPECT_EQ(FolderContent(dir.path()), (std::vector<std::string>{"folder", "plain.txt"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
  EXPECT_EQ(ReadAll(dir / "plain.txt"), "old");
}

// A path whose parent is missing or is no folder counts as a bad name, while an existing folder
// given as the file counts as refused access. The label becomes the last part of the test's name.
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
    // The save may run under another user, who must be able to pass through the temporary folder
    // to reach the locked one.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::create_directory(dir / "locked");
    // Only root can give files away, and only root has to: an ordinary user already owns what the
    // test has just created. Afterwards the owner bits decide what the saving user may do.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
      ASSERT_EQ(::chown((dir / "locked").c_str(), kNobody, kNobody), 0);
    }
  }
  // Runs the save as an ordinary user; returns the message and leaves the folder read-only.
  std::string SaveAsUser(const std::filesystem::path& file) {
    // A file the test wrote as root would refuse the other user, which would hide the effect of
    // the folder's permissions. A name that does not exist yet is left alone.
    if (std::filesystem::exists(file) && ::geteuid() == 0) {
      // ASSERT_EQ returns without a value and so cannot be used in a function that returns a
      // string.
      EXPECT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    }
    // Read and execute let the owner list and enter the folder, but not create, rename or delete
    // in it. This comes after the test has put its own files there.
    std::filesystem::permissions(
        dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ChildLimits limits;
    // Without root the limit stays unset, since the process is an ordinary user already.
    if (::geteuid() == 0) limits.user = kNobody;
    // Saving in a child lets the test process keep its own user for the checks that follow.
    return RunInChild(limits, [&] { return SaveMessage(Name(file), RecordOf(511)); });
  }
};

TEST_F(AccessTest, FolderThatRefusesANewFileIsAccessDenied) {
  EXPECT_EQ(SaveAsUser(dir / "locked" / "w.txt"), "File access denied");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
}

// No second file can be created or renamed here, so the save has to go through the existing one.
// 521 lines show that the new record took the place of the old text.
TEST_F(AccessTest, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
  dir.Write("locked/w.txt", "old");
  EXPECT_EQ(SaveAsUser(dir / "locked" / "w.txt"), "");
  EXPECT_EQ(Lines(ReadAll(dir / "locked" / "w.txt")).size(), 521u);
  EXPECT_EQ(FolderContent(dir / "locked"), std::vector<std::string>{"w.txt"});
}

// The shortage is set up for the child alone; the test process can still open files for its own
// checks.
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
  // A skip in SetUp leaves out the test body, but TearDown still runs, so mounted_ has to tell
  // whether there is anything to unmount.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    mountPoint_ = dir / "small";
    std::filesystem::create_directory(mountPoint_);
    // 64 KiB is far too little for the full record, whose 32768 lines of over 20 bytes need more
    // than 640 KB, yet enough for 512 samples, which take about 17 KB.
    if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    }
    // Set only once mount has succeeded.
    mounted_ = true;
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the file system is detached
    // before the temporary folder is removed. MNT_DETACH works even if something still uses the
    // mount.
    if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  std::filesystem::path mountPoint_;
  bool mounted_ = false;
};

// The old file must survive a save that runs out of space part of the way, and no partial file may
// remain beside it.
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
  // A remount changes the flags of the file system SetUp mounted; source and type are ignored then
  // and may be null.
  ASSERT_EQ(::mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(SaveMessage(Name(mountPoint_ / "w.txt"), RecordOf(511)), "File access denied");
}

// A name that is a device or a FIFO is written into, never replaced by a regular file.
bool IsCharacterDevice(const std::filesystem::path& file) {
  // symlink_status does not follow links, so a link to a device put in place of the node would not
  // count as one.
  return std::filesystem::is_character_file(std::filesystem::symlink_status(file));
}

TEST_F(ResultsFileTest, DeviceNodesAreWrittenIntoAndStayDevices) {
  // The fixture's folder needs no root, but mknod for a character device does.
  if (::geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
  const auto null = dir / "null";  // copies of /dev/null and /dev/full
  const auto full = dir / "full";
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << std::strerror(errno);
  FillRamp();
  // The null device takes any amount of data, so even the full record succeeds, while the full
  // device refuses writes with ENOSPC.
  EXPECT_EQ(SaveMessage(Name(null), RecordOf(32767)), "");
  EXPECT_EQ(SaveMessage(Name(full), RecordOf(511)), "Disk full");
  EXPECT_TRUE(IsCharacterDevice(null));
  EXPECT_TRUE(IsCharacterDevice(full));
  // Neither save may leave a further file beside the nodes.
  EXPECT_EQ(FolderContent(dir.path()), (std::vector<std::string>{"full", "null"}));
}

TEST_F(ResultsFileTest, FifoGetsTheWholeFileAndStaysAFifo) {
  FillRamp();
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Reading runs in a thread of its own because opening a FIFO for reading normally blocks until a
  // writer comes.
  std::thread reader([&] { received = ReadAll(fifo); });
  // The reader may not have opened its end yet: a save without one fails and is tried again.
  std::string message;
  // Up to 500 attempts 10 ms apart give the reader about five seconds to open its end. Only the
  // error for a missing reader is tried again; success or another failure ends the loop.
  for (int attempt = 0; attempt < 500; ++attempt) {
    message = SaveMessage(Name(fifo), RecordOf(1023));
    if (message != "I/O error 6") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The thread writes to received, so it must have finished before the string is compared.
  reader.join();
  EXPECT_EQ(message, "");
  // The same record saved to a regular file serves as the expected text, so the FIFO's content is
  // compared byte for byte.
  EXPECT_EQ(SaveMessage(Name(dir / "regular.txt"), RecordOf(1023)), "");
  EXPECT_EQ(received, ReadAll(dir / "regular.txt"));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// A blocking open for writing would wait for a reader that never comes; the save has to report the
// error instead.
TEST_F(ResultsFileTest, FifoWithoutAReaderFailsAtOnce) {
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(SaveMessage(Name(fifo), RecordOf(511)), "I/O error 6");  // ENXIO: nobody reads
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(FolderContent(dir.path()), std::vector<std::string>{"pipe"});
}

// An output that fails on a chosen call with a chosen error number.
class FailingOutput : public files::OutputFile {
 public:
  // The call that returns the error; the other two succeed.
  enum class Step { Open, Write, Commit };
  FailingOutput(Step step, int failingWrite, int error)
      : step_(step), failingWrite_(failingWrite), error_(error) {}
  // Zero means success, and any other result is an errno value.
  int Open() override { return step_ == Step::Open ? error_ : 0; }
  int Write(const char*, std::size_t size) override {
    // Counted before the comparison, so failingWrite starts at 1 and the failing call is included
    // in writes.
    ++writes;
    written += size;
    return step_ == Step::Write && writes == failingWrite_ ? error_ : 0;
  }
  int Commit() override {
    // Stays false both when Commit is never reached and when Commit is the step that fails.
    committed = step_ != Step::Commit;
    return step_ == Step::Commit ? error_ : 0;
  }
  int writes = 0;
  std::size_t written = 0;
  bool committed = false;

 private:
  Step step_;
  // Zero matches no write, as the counter is at least 1 when compared.
  int failingWrite_;
  int error_;
};

struct InjectedCase {
  FailingOutput::Step step;
  // Read for Step::Write only; the other steps give 0.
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
    // A full-length record is used because the case that fails on the third write needs a save
    // that makes at least three.
    results::WriteResults(output, RecordOf(32767), kSavedAt, QLocale::c());
  } catch (const errors::RuntimeError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, c.message);
  EXPECT_FALSE(output.committed);
  if (c.step == FailingOutput::Step::Write) {
    // Equality shows that no Write follows the failed one.
    EXPECT_EQ(output.writes, c.failingWrite);
  }
}

// A full disk and an exhausted quota share one message, and EIO, which has no text of its own
// here, is shown by its number, 5. The errors are returned by hand because a test cannot easily
// bring them about on a real disk.
INSTANTIATE_TEST_SUITE_P(
    Steps, InjectedFailureTest,
    testing::Values(InjectedCase{FailingOutput::Step::Write, 3, ENOSPC, "Disk full"},
                    InjectedCase{FailingOutput::Step::Write, 1, EDQUOT, "Disk full"},
                    InjectedCase{FailingOutput::Step::Commit, 0, ENOSPC, "Disk full"},
                    InjectedCase{FailingOutput::Step::Write, 2, EIO, "I/O error 5"},
                    InjectedCase{FailingOutput::Step::Open, 0, EROFS, "File access denied"},
                    InjectedCase{FailingOutput::Step::Open, 0, ENFILE, "Too many open files"}));

}  // namespace
