#include "tools/kartolok/card_finder.h"

#include <sys/wait.h>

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

TEST(ParseCardIdTest, AcceptsFourHexDigitsEach) {
  EXPECT_EQ(kartolok::ParseCardId("10ec:8139"), (CardId{0x10EC, 0x8139}));
  EXPECT_EQ(kartolok::ParseCardId("0x10EC:0x8139"), (CardId{0x10EC, 0x8139}));
  for (const char* bad : {"", "10ec", "10ec:", ":8139", "10ec:81390", "1ec:8139", "10ec-8139",
                          "10eg:8139", "10ec:8139 "}) {
    EXPECT_FALSE(kartolok::ParseCardId(bad).has_value()) << bad;
  }
}

TEST(ReadIdFileTest, SkipsCommentsAndNamesBadLines) {
  TempDir dir;
  const auto file = dir.Write("kartolok.ids", "# our card\n\n1234:5678\n  abcd:ef01  \nbogus\n");
  std::ostringstream errors;
  EXPECT_EQ(kartolok::ReadIdFile(file, errors),
            (std::vector<CardId>{{0x1234, 0x5678}, {0xABCD, 0xEF01}}));
  EXPECT_NE(errors.str().find(":5: not a card ID: bogus"), std::string::npos);
  EXPECT_TRUE(kartolok::ReadIdFile(dir / "none", errors).empty());
}

class FindCardsTest : public testing::Test {
 protected:
  TempDir dir;
  SysfsTree tree{dir};
  std::ostringstream errors;
};

TEST_F(FindCardsTest, FindsTheMatchingFunctionsFirstIoBar) {
  tree.AddFunction("0000:00:1f.0", "0x8086", "0x1234", {{0xF000, 0xF01F, kIoFlags}});
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678",
                   {{0xFE000000, 0xFE000FFF, kMemoryFlags},
                    {0xE000, 0xE01F, kIoFlags},
                    {0xE100, 0xE10F, kIoFlags}});
  const auto cards = kartolok::FindCards(tree.root(), {{0x1234, 0x5678}}, errors);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].base, 0xE000);
  EXPECT_EQ(cards[0].function.address, "0000:03:00.0");
}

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
  EXPECT_NE(errors.str().find("0000:03:00.0 matches but has no I/O BAR"), std::string::npos);
}

TEST_F(FindCardsTest, NoMatchNoSysfs) {
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  EXPECT_TRUE(kartolok::FindCards(tree.root(), {{0x1234, 0x5679}}, errors).empty());
  EXPECT_TRUE(kartolok::FindCards(dir / "missing", {{0x1234, 0x5678}}, errors).empty());
}

TEST(BarFileTextTest, DollarFourDigitsCrLf) {
  EXPECT_EQ(kartolok::BarFileText(0x300), "$0300\r\n");
  EXPECT_EQ(kartolok::BarFileText(0xE000), "$E000\r\n");
}

TEST(WriteFileAtomicallyTest, ReplacesWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  dir.Write("bar.txt", "old content that is longer");
  EXPECT_EQ(kartolok::WriteFileAtomically(dir / "bar.txt", "$0300\r\n"), 0);
  EXPECT_EQ(ReadAll(dir / "bar.txt"), "$0300\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_NE(kartolok::WriteFileAtomically(dir / "missing" / "bar.txt", "x"), 0);
}

// The finder program itself, run the way the operator program runs it.
class KartolokProgramTest : public testing::Test {
 protected:
  int Run(const std::string& arguments) {
    const std::string command = "cd '" + work.path().string() + "' && '" + KARTOLOK_PATH + "' " +
                                arguments + " 2>'" + (work / "stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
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
  EXPECT_NE(Stderr().find("0000:05:00.0"), std::string::npos);
}

TEST_F(KartolokProgramTest, NoCardRemovesStaleBarFile) {
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  work.Write("bar.txt", "$0300\r\n");
  EXPECT_EQ(Run("--sysfs " + tree.root().string() + " --id 1234:9999"), 1);
  EXPECT_FALSE(std::filesystem::exists(work / "bar.txt"));
  EXPECT_NE(Stderr().find("no card found"), std::string::npos);
}

TEST_F(KartolokProgramTest, NoIdKnownRemovesStaleBarFile) {
  work.Write("bar.txt", "$0300\r\n");
  EXPECT_EQ(Run("--sysfs " + tree.root().string()), 1);
  EXPECT_FALSE(std::filesystem::exists(work / "bar.txt"));
  EXPECT_NE(Stderr().find("no card ID known"), std::string::npos);
}

TEST_F(KartolokProgramTest, SimulateWritesSimulatedBase) {
  EXPECT_EQ(Run("--simulate"), 0);
  EXPECT_EQ(ReadAll(work / "bar.txt"), "$0300\r\n");
  EXPECT_EQ(Run("--simulate=0xE000"), 0);
  EXPECT_EQ(ReadAll(work / "bar.txt"), "$E000\r\n");
}

TEST_F(KartolokProgramTest, WrongUsageExitsTwo) {
  EXPECT_EQ(Run("--id nonsense"), 2);
  EXPECT_EQ(Run("--bogus"), 2);
  EXPECT_EQ(Run("--simulate=zz"), 2);
  EXPECT_NE(Stderr().find("Usage: kartolok"), std::string::npos);
}

}  // namespace
