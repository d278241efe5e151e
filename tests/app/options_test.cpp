/*
 * Checks how command-line arguments become options and how the program enters its working folder
 * under the home folder. Parsing gives either a set of options or an error text, and the tests
 * look at whichever side applies. Entering the folder gives no value on success and a reason on
 * failure. It changes the current directory of the whole process, so those tests share a fixture
 * that puts the directory back.
 */
#include "app/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

TEST(ParseOptionsTest, EveryOptionAlone) {
  EXPECT_TRUE(app::ParseOptions({"--help"}).options->help);
  EXPECT_TRUE(app::ParseOptions({"--version"}).options->version);
  EXPECT_TRUE(app::ParseOptions({"--home-folder"}).options->homeFolder);
  EXPECT_EQ(app::ParseOptions({"--simulate"}).options->simulatedBase, 0x300);
  // The dollar sign marks a hexadecimal address; the replay test below gives the same address with
  // 0x.
  EXPECT_EQ(app::ParseOptions({"--simulate=$E000"}).options->simulatedBase, 0xE000);
  const app::Options none = *app::ParseOptions({}).options;
  EXPECT_FALSE(none.help || none.version || none.homeFolder || none.simulatedBase ||
               none.replayFile);
}

TEST(ParseOptionsTest, ReplayPlaysThroughTheSimulatedCard) {
  const app::Options replay = *app::ParseOptions({"--replay", "wyniki.txt"}).options;
  EXPECT_EQ(replay.replayFile, "wyniki.txt");
  // Replay alone also switches the simulated card on, at the address a bare --simulate gives.
  EXPECT_EQ(replay.simulatedBase, 0x300);
  // An address given explicitly wins over replay's default, and the file may follow an equals sign
  // as well as a space.
  const app::Options elsewhere =
      *app::ParseOptions({"--simulate=0xE000", "--replay=old/w.txt"}).options;
  EXPECT_EQ(elsewhere.replayFile, "old/w.txt");
  EXPECT_EQ(elsewhere.simulatedBase, 0xE000);
  EXPECT_EQ(app::ParseOptions({"--replay"}).error, "--replay needs a file");
  EXPECT_EQ(app::ParseOptions({"--replay="}).error, "--replay needs a file");
}

TEST(ParseOptionsTest, WrongOptionsAreNamed) {
  // A port address has 16 bits, so 65536 is the first value past the top, 0xFFFF.
  for (const auto& [argument, error] :
       {std::pair{"--simulate=-1", "not a port address for --simulate: '-1'"},
        std::pair{"--simulate=65536", "not a port address for --simulate: '65536'"},
        std::pair{"--home", "unknown option: '--home'"},
        std::pair{"simulate", "unknown option: 'simulate'"}}) {
    const app::ParsedOptions parsed = app::ParseOptions({argument});
    EXPECT_FALSE(parsed.options) << argument;
    EXPECT_EQ(parsed.error, error);
  }
}

class HomeFolderTest : public testing::Test {
 protected:
  // Runs before the members are destroyed, so the process has left the temporary folder by the
  // time home goes away.
  void TearDown() override { std::filesystem::current_path(before_); }
  std::filesystem::path before_ = std::filesystem::current_path();
  TempDir home;
};

TEST_F(HomeFolderTest, MadeWhenMissingThenEntered) {
  EXPECT_EQ(app::EnterHomeFolder(home.path().c_str()), std::nullopt);
  EXPECT_EQ(std::filesystem::current_path(), home / "Oscyloskop");
  // This file shows that the second entry uses the existing folder and keeps its contents.
  home.Write("Oscyloskop/wyniki.txt", "kept");
  std::filesystem::current_path(before_);
  EXPECT_EQ(app::EnterHomeFolder(home.path().c_str()), std::nullopt);  // already there
  EXPECT_TRUE(std::filesystem::exists("wyniki.txt"));
}

TEST_F(HomeFolderTest, FailuresSayWhy) {
  EXPECT_EQ(app::EnterHomeFolder(nullptr), "no home folder: HOME is not set");
  EXPECT_EQ(app::EnterHomeFolder(""), "no home folder: HOME is not set");
  home.Write("Oscyloskop", "a file, not a folder");
  const auto why = app::EnterHomeFolder(home.path().c_str());
  ASSERT_TRUE(why);
  // Only the start is compared, because the text after the colon is the reason for the failure.
  EXPECT_EQ(why->rfind("cannot work in " + (home / "Oscyloskop").string() + ": ", 0), 0u) << *why;
  EXPECT_EQ(std::filesystem::current_path(), before_);
}

}  // namespace
