/*
 * Checks the Polish advice shown when the card's address is missing, and the advice for a working
 * folder that cannot be used. The first is built from a few start-up facts, and a table pairs each
 * combination with the sentence it must bring. Both must offer the set-up program and the
 * simulated card.
 */
#include "app/start_advice.h"

#include <gtest/gtest.h>

namespace {

// Each reason for a missing card address, with the sentence that names it; every advice ends
// with the two ways on.
struct AdviceCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  app::StartFacts facts;
  const char* why;
};

class StartAdviceTest : public testing::TestWithParam<AdviceCase> {};

TEST_P(StartAdviceTest, SaysWhyAndTheTwoWaysOn) {
  const std::string advice = app::NoAddressAdvice(GetParam().facts);
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(advice.rfind("Brak adresu karty.\n\n", 0), 0u) << advice;
  EXPECT_NE(advice.find(GetParam().why), std::string::npos) << advice;
  EXPECT_NE(advice.find("'sudo oscyloskop-setup'"), std::string::npos);
  EXPECT_NE(advice.find("'oscyloskop --simulate'"), std::string::npos);
}

// The first two cases differ only in the last flag, which moves the advice from no saved
// identifier to a card not found.
INSTANTIATE_TEST_SUITE_P(
    Reasons, StartAdviceTest,
    testing::Values(
        AdviceCase{"SetUpNotRun",
                   {"/home/op/Oscyloskop", true, false, false},
                   "Nie zapisano jeszcze identyfikatora karty"},
        AdviceCase{"CardNotFound",
                   {"/home/op/Oscyloskop", true, false, true},
                   "Program kartolok nie znalazl karty o zapisanym identyfikatorze"},
        AdviceCase{"FolderNotWritable",
                   {"/home/op/Oscyloskop", false, false, true},
                   "Program nie moze pisac w folderze roboczym\n  /home/op/Oscyloskop\n"},
        AdviceCase{"BadBarFile",
                   {"/home/op/Oscyloskop", true, true, true},
                   "Plik bar.txt w folderze\n  /home/op/Oscyloskop\nnie zawiera adresu karty."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartAdviceTest, AFolderThatCannotBeUsedIsNamedWithTheWaysOn) {
  const std::string advice =
      app::NoFolderAdvice("cannot work in /home/op/Oscyloskop: Not a directory");
  EXPECT_NE(advice.find("cannot work in /home/op/Oscyloskop: Not a directory"), std::string::npos);
  EXPECT_NE(advice.find("'sudo oscyloskop-setup'"), std::string::npos);
  EXPECT_NE(advice.find("'oscyloskop --simulate'"), std::string::npos);
}

}  // namespace
