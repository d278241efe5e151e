/*
 * Checks that the launcher runs the finder program, passes its arguments and waits for it, but no
 * longer than a given bound. Small shell scripts play the finder and leave files behind, from
 * which the tests read what happened.
 */
#include "card/finder_launcher.h"

#include <sys/stat.h>
#include <csignal>

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;

std::string Script(const TempDir& dir, const std::string& body) {
  const auto file = dir.Write("finder.sh", "#!/bin/sh\n" + body + "\n");
  ::chmod(file.c_str(), 0755);
  return file.string();
}

TEST(ProcessFinderLauncherTest, WaitsForFinderToFinishAndPassesArguments) {
  TempDir dir;
  // The script sleeps before it writes this file, so the file can be read afterwards only if the
  // launcher really waited.
  const auto out = dir / "args.txt";
  card::ProcessFinderLauncher launcher(
      Script(dir, "sleep 0.2; echo \"$@\" > '" + out.string() + "'"), {"--simulate=0x300"}, 10s);
  launcher.RunFinder();
  EXPECT_EQ(testing_support::ReadAll(out), "--simulate=0x300\n");
}

TEST(ProcessFinderLauncherTest, FinderThatNeverExitsIsLeftAfterTheBound) {
  TempDir dir;
  // The script's exec keeps the shell's process number, so the number written here is that of the
  // sleep itself.
  const auto pidFile = dir / "pid";
  // The finder lets go of the shared output, as a finder left running must not hold the
  // test's pipes open.
  card::ProcessFinderLauncher launcher(
      Script(dir, "echo $$ > '" + pidFile.string() + "'; exec sleep 60 >/dev/null 2>&1"), {},
      150ms);
  const auto start = std::chrono::steady_clock::now();
  launcher.RunFinder();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 30s);  // bounded, far from the finder's 60 s
  const pid_t finder = std::stoi(testing_support::ReadAll(pidFile));
  // Signal 0 sends nothing and only asks whether the process exists; the real kill follows so that
  // none is left over.
  EXPECT_EQ(::kill(finder, 0), 0) << "the finder is left running";
  ::kill(finder, SIGKILL);
}

// A finder that cannot be started must not use up the 10 s bound.
TEST(ProcessFinderLauncherTest, MissingFinderIsNotAnError) {
  card::ProcessFinderLauncher launcher("/nonexistent/kartolok", {}, 10s);
  const auto start = std::chrono::steady_clock::now();
  launcher.RunFinder();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
