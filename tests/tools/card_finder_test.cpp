/*
 * Checks the search for the card's I/O base at two levels. The first tests call the finder's
 * functions directly on a fake sysfs tree and look at the returned cards and the error text. The
 * later ones start the built program through the shell and judge it by its exit status, its output
 * and the bar.txt it leaves in its working folder. There the tree and the working folder are
 * separate scratch folders, so what the program writes does not mix with what it searches. The
 * list and probe tests add a fixed set of functions whose resource files play the ports.
 */
#include "tools/kartolok/card_finder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/sysfs_tree.h"
#include "tests/support/temp_dir.h"

namespace {

using kartolok::CardId;
using testing_support::kIoFlags;
using testing_support::kMemoryFlags;
using testing_support::ReadAll;
using testing_support::SysfsTree;
using testing_support::TempDir;

// A new fixture is made for each test, so the tree and the collected messages start out empty.
class FindCardsTest : public testing::Test {
 protected:
  // Must stay above tree, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  TempDir dir;
  SysfsTree tree{dir};
  std::ostringstream errors;
};

TEST_F(FindCardsTest, FindsTheMatchingFunctionsFirstIoBar) {
  // Another vendor's function at a lower address, with an I/O BAR that would do: the ID has to
  // decide, not the position.
  tree.AddFunction("0000:00:1f.0", "0x8086", "0x1234", {{0xF000, 0xF01F, kIoFlags}});
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678",
                   {{0xFE000000, 0xFE000FFF, kMemoryFlags},
                    {0xE000, 0xE01F, kIoFlags},
                    {0xE100, 0xE10F, kIoFlags}});
  const auto cards = kartolok::FindCards(tree.root(), {{0x1234, 0x5678}}, errors);
  ASSERT_EQ(cards.size(), 1u);
  // BAR0 is memory and is passed over. BAR1 and BAR2 both have 16 ports or more, and the first of
  // them wins.
  EXPECT_EQ(cards[0].base, 0xE000);
  EXPECT_EQ(cards[0].function.address, "0000:03:00.0");
}

// The functions are added in reverse, so the expected order can't come from the order of creation.
TEST_F(FindCardsTest, SeveralCardsInOrderOfPciAddress) {
  tree.AddFunction("0000:05:00.0", "0x1234", "0x5678", {{0xD000, 0xD01F, kIoFlags}});
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  const auto cards = kartolok::FindCards(tree.root(), {{0x1234, 0x5678}}, errors);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].base, 0xE000);
  EXPECT_EQ(cards[1].base, 0xD000);
}

TEST_F(FindCardsTest, MatchWithoutIoBarIsNamedAndLeftOut) {
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xFE000000, 0xFE000FFF, kMemoryFlags}});
  EXPECT_TRUE(kartolok::FindCards(tree.root(), {{0x1234, 0x5678}}, errors).empty());
  // An empty result alone would look like a missing card, so the message has to name the function
  // and the reason.
  EXPECT_NE(errors.str().find("0000:03:00.0 matches but has no I/O BAR"), std::string::npos);
}

TEST_F(FindCardsTest, TheBarOfSixteenPortsOrMoreIsTheCards) {
  // The ends are inclusive: 0xE007 - 0xE000 + 1 is 8 ports, too few, and 0xE10F - 0xE100 + 1 is
  // 16, just enough.
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678",
                   {{0xE000, 0xE007, kIoFlags}, {0xE100, 0xE10F, kIoFlags}});
  const auto cards = kartolok::FindCards(tree.root(), {{0x1234, 0x5678}}, errors);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].base, 0xE100);
}

TEST_F(FindCardsTest, MatchWithAnotherDriverBoundIsNamedAndLeftOut) {
  const auto fn =
      tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  // Needs the folder AddFunction made, as the driver link is created inside it. The BAR itself
  // would do, so only the driver can rule this function out.
  tree.BindDriver(fn, "8139too");
  EXPECT_TRUE(kartolok::FindCards(tree.root(), {{0x1234, 0x5678}}, errors).empty());
  EXPECT_NE(errors.str().find("0000:03:00.0 matches but the driver 8139too is bound to it"),
            std::string::npos);
}

TEST_F(FindCardsTest, NoMatchNoSysfs) {
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  // The vendor agrees and the device is off by one: both halves of the ID must match.
  EXPECT_TRUE(kartolok::FindCards(tree.root(), {{0x1234, 0x5679}}, errors).empty());
  // A root that does not exist gives an empty list too, not an exception.
  EXPECT_TRUE(kartolok::FindCards(dir / "missing", {{0x1234, 0x5678}}, errors).empty());
}

TEST(BarFileTextTest, DollarFourDigitsCrLf) {
  // 0x300 has three hex digits and is padded to four; the next case shows the digits in capitals.
  EXPECT_EQ(kartolok::BarFileText(0x300), "$0300\r\n");
  EXPECT_EQ(kartolok::BarFileText(0xE000), "$E000\r\n");
}

TEST(WriteFileAtomicallyTest, ReplacesWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  // 26 characters against the 7 that replace them, so a tail of the old text would show if the
  // file were only overwritten from its start.
  dir.Write("bar.txt", "old content that is longer");
  EXPECT_EQ(kartolok::WriteFileAtomically(dir / "bar.txt", "$0300\r\n"), 0);
  EXPECT_EQ(ReadAll(dir / "bar.txt"), "$0300\r\n");
  // Counts what is in the folder: bar.txt alone, with no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // A missing folder is reported by a nonzero result and is not created on the way.
  EXPECT_NE(kartolok::WriteFileAtomically(dir / "missing" / "bar.txt", "x"), 0);
}

// The finder program itself, run the way the operator program runs it.
class KartolokProgramTest : public testing::Test {
 protected:
  // Runs kartolok in `work`; `asOperator` runs it as an ordinary user (nobody, when the test
  // runs as root), for whom the folders are opened up.
  int Run(const std::string& arguments, bool asOperator = false) {
    std::string prefix;
    // Root passes the file permission checks, so a test that expects a refusal must give up root
    // first; an ordinary user already meets them.
    if (asOperator && ::geteuid() == 0) {
      prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
      // mkdtemp makes folders for their owner alone. Others get the right to read and enter, but
      // not to write, so the other user can't delete files in work.
      for (const auto* folder : {&dir, &work}) {
        std::filesystem::permissions(
            folder->path(),
            std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
            std::filesystem::perm_options::add);
      }
    }
    // The program starts inside work, where bar.txt is expected. The arguments go in unquoted, so
    // a caller can add its own quoting or a redirection of the output. The shell opens the
    // redirected files before setpriv changes the user.
    const std::string command = "cd '" + work.path().string() + "' && " + prefix + "'" +
                                KARTOLOK_PATH + "' " + arguments + " 2>'" +
                                (work / "stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code; -1 can't be mistaken for a code, which is
    // 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Each Run empties the file first, so this is the text of the latest run only.
  std::string Stderr() { return ReadAll(work / "stderr.txt"); }

  TempDir dir;
  TempDir work;
  SysfsTree tree{dir};
};

TEST_F(KartolokProgramTest, WritesTheFoundBase) {
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  EXPECT_EQ(Run("--sysfs " + tree.root().string() + " --id 1234:5678"), 0);
  EXPECT_EQ(ReadAll(work / "bar.txt"), "$E000\r\n");
}

TEST_F(KartolokProgramTest, SeveralCardsTakesFirstAndNamesOthers) {
  tree.AddFunction("0000:05:00.0", "0x1234", "0x5678", {{0xD000, 0xD01F, kIoFlags}});
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  EXPECT_EQ(Run("--sysfs=" + tree.root().string() + " --id=1234:5678"), 0);
  EXPECT_EQ(ReadAll(work / "bar.txt"), "$E000\r\n");
  // Several cards are no failure: the status is 0, the lowest address is used and the other one is
  // named.
  EXPECT_NE(Stderr().find("0000:05:00.0"), std::string::npos);
}

TEST_F(KartolokProgramTest, NoCardRemovesStaleBarFile) {
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  work.Write("bar.txt", "$0300\r\n");
  // The vendor exists but the device does not. The old bar.txt has to go, or its reader would take
  // $0300 for a base just found.
  EXPECT_EQ(Run("--sysfs " + tree.root().string() + " --id 1234:9999"), 1);
  EXPECT_FALSE(std::filesystem::exists(work / "bar.txt"));
  EXPECT_NE(Stderr().find("no card found"), std::string::npos);
}

TEST_F(KartolokProgramTest, StaleBarFileThatCannotGoIsReported) {
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  work.Write("bar.txt", "$0300\r\n");
  // Deleting a file needs the right to write to its folder, not to the file, so the folder loses
  // it.
  std::filesystem::permissions(
      work.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(Run("--sysfs " + tree.root().string() + " --id 1234:9999", true), 1);
  // Replaces the whole mode, which also takes back the rights Run may have added for others.
  std::filesystem::permissions(work.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadAll(work / "bar.txt"), "$0300\r\n");
  EXPECT_NE(Stderr().find("bar.txt: the stale file cannot be removed: Permission denied"),
            std::string::npos)
      << Stderr();
}

TEST_F(KartolokProgramTest, NoIdKnownLeavesBarFileAndTellsHowToFindTheCard) {
  // Leading spaces, a decimal number, a second line and a closing control byte: any rewriting of
  // the file would change these bytes.
  const std::string handWritten = "  768\r\nsecond line\x1a";
  work.Write("bar.txt", handWritten);
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  // Without an ID nothing was searched for, so unlike a search that finds no card this must not
  // remove bar.txt.
  EXPECT_EQ(Run("--sysfs " + tree.root().string()), 1);
  EXPECT_EQ(ReadAll(work / "bar.txt"), handWritten);
  EXPECT_NE(Stderr().find("no card ID known; bar.txt is left as it is"), std::string::npos);
  EXPECT_NE(Stderr().find("kartolok --probe"), std::string::npos);
  EXPECT_NE(Stderr().find("oscyloskop-setup"), std::string::npos);
}

TEST_F(KartolokProgramTest, SimulateWritesSimulatedBase) {
  EXPECT_EQ(Run("--simulate"), 0);
  EXPECT_EQ(ReadAll(work / "bar.txt"), "$0300\r\n");
  // The address may be hex or decimal; 65535 below is 0xFFFF, the highest that fits four digits.
  EXPECT_EQ(Run("--simulate=0xE000"), 0);
  EXPECT_EQ(ReadAll(work / "bar.txt"), "$E000\r\n");
  EXPECT_EQ(Run("--simulate=65535"), 0);
  EXPECT_EQ(ReadAll(work / "bar.txt"), "$FFFF\r\n");
}

// Status 2 keeps wrong usage apart from the 1 of a search without result. 65536 and $10000 are the
// same number, one past the highest port; the single quotes stop the shell from expanding $1.
TEST_F(KartolokProgramTest, WrongUsageExitsTwo) {
  // The same addresses the program refuses for --simulate.
  for (const char* arguments : {"--id nonsense", "--bogus", "--simulate=zz", "--simulate=-1",
                                "--simulate=65536", "--simulate='$10000'", "--simulate="}) {
    EXPECT_EQ(Run(arguments), 2) << arguments;
    EXPECT_NE(Stderr().find("Usage: kartolok"), std::string::npos) << arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(work / "bar.txt"));
}

TEST_F(KartolokProgramTest, ListOnAPcWithoutIoPortsSaysSo) {
  // The devices folder exists but is empty, so the message is about the PC having no such
  // function, not about a missing folder.
  std::filesystem::create_directories(tree.root() / "bus/pci/devices");
  EXPECT_EQ(
      Run("--list --sysfs " + tree.root().string() + " > '" + (work / "out.txt").string() + "'"),
      0);
  EXPECT_EQ(ReadAll(work / "out.txt"), "");
  EXPECT_NE(Stderr().find("kartolok: no PCI function with I/O ports in " + tree.root().string() +
                          "/bus/pci/devices: the card is not in this PC"),
            std::string::npos)
      << Stderr();
}

TEST_F(KartolokProgramTest, VersionIsTheProjects) {
  EXPECT_EQ(Run("--version > '" + (work / "out.txt").string() + "'"), 0);
  EXPECT_EQ(ReadAll(work / "out.txt"), std::string("kartolok ") + OSCYLOSKOP_VERSION + "\n");
}

// --list and --probe on a tree of functions: an SMBus controller with a driver, two candidates
// whose resource files stand in for the ports (0x90 reads as the card, 0x52 does not), a
// function whose only I/O BAR is too small, and one with memory BARs only.
class KartolokListTest : public KartolokProgramTest {
 protected:
  // Runs before each test of this fixture. The functions are not added in order of address, so a
  // sorted listing is the program's doing.
  void SetUp() override {
    smbus = tree.AddFunction("0000:00:1f.3", "0x8086", "0x2930", {{0xF000, 0xF01F, kIoFlags}});
    tree.BindDriver(smbus, "i801_smbus");
    card = tree.AddFunction("0000:00:04.0", "0x10ec", "0x8139", {{0xC000, 0xC0FF, kIoFlags}});
    // The path is absolute, and joining it to work's path yields it unchanged, so this replaces
    // the file in the tree. 2 + 254 bytes keep the size at the BAR's 256 ports.
    work.Write((card / "resource0").string(), std::string("\x90\x54") + std::string(254, '\0'));
    other = tree.AddFunction("0000:00:05.0", "0x10ec", "0x8139", {{0xC100, 0xC1FF, kIoFlags}});
    work.Write((other / "resource0").string(), std::string("\x52\x54") + std::string(254, '\0'));
    tree.AddFunction("0000:00:06.0", "0x1234", "0x0001", {{0xC200, 0xC207, kIoFlags}});
    tree.AddFunction("0000:00:02.0", "0x1234", "0x1111", {{0xFE000000, 0xFE000FFF, kMemoryFlags}});
  }
  // Returns standard output line by line, without the line ends. A wrong exit status is recorded
  // but the lines are still returned for the caller's checks.
  std::vector<std::string> Output(const std::string& option, bool asOperator = false) {
    EXPECT_EQ(Run(option + " --sysfs " + tree.root().string() + " > '" +
                      (work / "out.txt").string() + "'",
                  asOperator),
              0);
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(work / "out.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::filesystem::path smbus, card, other;
};

TEST_F(KartolokListTest, ListsEveryFunctionWithAnIoBarAndMarksCandidates) {
  // Four of the five functions appear, as the memory-only one has no I/O BAR. 0xC0FF - 0xC000 + 1
  // gives the 256 ports; 8 ports or a foreign driver cost the last two the candidate mark.
  EXPECT_EQ(
      Output("--list"),
      (std::vector<std::string>{
          "0000:00:04.0 10ec:8139 class 020000, no driver, I/O BAR0 c000 (256 ports): candidate",
          "0000:00:05.0 10ec:8139 class 020000, no driver, I/O BAR0 c100 (256 ports): candidate",
          "0000:00:06.0 1234:0001 class 020000, no driver, I/O BAR0 c200 (8 ports)",
          "0000:00:1f.3 8086:2930 class 020000, driver i801_smbus, I/O BAR0 f000 (32 ports)"}));
}

TEST_F(KartolokListTest, ListNamesTheNodeOfEachFunctionTheDriverTook) {
  tree.BindDriver(card, "oscyloskop");
  // The node's name comes from this folder under the function; the other card has none, so its
  // line gives no node.
  std::filesystem::create_directories(card / "oscyloskop" / "oscyloskop1");
  tree.BindDriver(other, "oscyloskop");  // bound, its node not (yet) made
  const auto lines = Output("--list");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "0000:00:04.0 10ec:8139 class 020000, driver oscyloskop (this program's own, node "
            "/dev/oscyloskop1), I/O BAR0 c000 (256 ports): candidate");
  EXPECT_EQ(lines[1],
            "0000:00:05.0 10ec:8139 class 020000, driver oscyloskop (this program's own), I/O "
            "BAR0 c100 (256 ports): candidate");
}

TEST_F(KartolokListTest, ProbeReadsCandidatesOnlyAndWritesNothing) {
  // The byte that would pass for the card, so only the bound driver can keep this function from
  // being reported as one.
  work.Write((smbus / "resource0").string(), std::string("\x90") + std::string(31, '\0'));
  // Copies taken before the run, to compare with the files after it: probing must leave the ports'
  // bytes as they were.
  const auto cardBefore = ReadAll(card / "resource0");
  const auto otherBefore = ReadAll(other / "resource0");
  const auto lines = Output("--probe");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "0000:00:04.0 10ec:8139 class 020000, no driver, I/O BAR0 c000 (256 ports): candidate; "
            "status byte 0x90: the card");
  EXPECT_EQ(lines[1],
            "0000:00:05.0 10ec:8139 class 020000, no driver, I/O BAR0 c100 (256 ports): candidate; "
            "status byte 0x52: not the card");
  // The SMBus controller's driver keeps it out of reach, whatever its port would say.
  EXPECT_EQ(lines[3],
            "0000:00:1f.3 8086:2930 class 020000, driver i801_smbus, I/O BAR0 f000 (32 ports)");
  EXPECT_EQ(ReadAll(card / "resource0"), cardBefore);
  EXPECT_EQ(ReadAll(other / "resource0"), otherBefore);
}

TEST_F(KartolokListTest, ProbeWithoutTheRightToReadSaysHowToGetIt) {
  // Takes the right to read from everyone but root, hence the run as an ordinary user below.
  std::filesystem::permissions(card / "resource0", std::filesystem::perms::none);
  const auto lines = Output("--probe", true);
  // Set back before the checks, since a failed ASSERT leaves the test at once.
  std::filesystem::permissions(card / "resource0", std::filesystem::perms::owner_all);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("status byte unreadable (Permission denied)"), std::string::npos);
  // Output has already required status 0: an unreadable port is told to the user, with the command
  // that helps, and is not a failure.
  EXPECT_NE(Stderr().find("sudo kartolok --probe"), std::string::npos);
}

}  // namespace
