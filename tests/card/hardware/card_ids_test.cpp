/*
 * Checks how card IDs, a vendor and a device number, are parsed from text, read from a file and
 * looked for in a list of places. A bad line in a file is reported to a stream and skipped, so the
 * good ones around it still count.
 */
#include "card/hardware/card_ids.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/temp_dir.h"

namespace {

using card::CardId;
using testing_support::TempDir;

// Each half needs exactly four hex digits in either case, with 0x optional; even a trailing space
// is refused.
TEST(ParseCardIdTest, AcceptsFourHexDigitsEach) {
  EXPECT_EQ(card::ParseCardId("10ec:8139"), (CardId{0x10EC, 0x8139}));
  EXPECT_EQ(card::ParseCardId("0x10EC:0x8139"), (CardId{0x10EC, 0x8139}));
  for (const char* bad : {"", "10ec", "10ec:", ":8139", "10ec:81390", "1ec:8139", "10ec-8139",
                          "10eg:8139", "10ec:8139 "}) {
    EXPECT_FALSE(card::ParseCardId(bad).has_value()) << bad;
  }
}

TEST(ReadIdFileTest, SkipsCommentsWholeLineOrAfterAnIdAndNamesBadLines) {
  TempDir dir;
  const auto file = dir.Write("kartolok.ids",
                              "# our card\n\n1234:5678\n  abcd:ef01  \nbogus\n"
                              "10ec:8139 # the test card\n0x8086:0x2930\t#\n  # indented\n");
  std::ostringstream errors;
  EXPECT_EQ(card::ReadIdFile(file, errors),
            (std::vector<CardId>{
                {0x1234, 0x5678}, {0xABCD, 0xEF01}, {0x10EC, 0x8139}, {0x8086, 0x2930}}));
  // The number counts comment and blank lines too, which makes bogus the fifth.
  EXPECT_NE(errors.str().find(":5: not a card ID: bogus"), std::string::npos);
  EXPECT_TRUE(card::ReadIdFile(dir / "none", errors).empty());
}

TEST(IdFilesTest, InstalledFileFirstThenTheOneBesideTheProgram) {
  const auto files = card::IdFiles("/opt/scope/bin");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "/etc/oscyloskop/kartolok.ids");  // where oscyloskop-setup writes them
  EXPECT_EQ(files[1], "/opt/scope/bin/kartolok.ids");
  // Without a program folder only the installed file remains.
  EXPECT_EQ(card::IdFiles("").size(), 1u);
}

}  // namespace
