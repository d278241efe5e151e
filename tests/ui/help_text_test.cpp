/*
 * Checks where the help text is looked up and how it is shown. The lookup runs against two
 * temporary folders, one of them made the current directory. The viewer is given a small shell
 * script as its opener, whose exit status decides whether the program must fall back to its own
 * read-only window.
 */
#include "ui/dialogs/help_text.h"

#include <sys/stat.h>

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadAll;
using testing_support::TempDir;

// Runs a test in `folder` as the current directory.
class InFolder {
 public:
  // The old directory is saved in the initializer, before the body changes it, so the destructor
  // can put it back.
  explicit InFolder(const std::filesystem::path& folder) : before_(QDir::currentPath()) {
    QDir::setCurrent(QString::fromStdString(folder.string()));
  }
  ~InFolder() { QDir::setCurrent(before_); }

 private:
  QString before_;
};

TEST(HelpFilePathTest, CurrentFolderFirstThenTheInstalledCopy) {
  TempDir work;
  TempDir installed;
  // Declared after the folders, so it is destroyed first and the process has left `work` before
  // that object goes.
  const InFolder in(work.path());
  const QString installedFolder = QString::fromStdString(installed.path().string());
  const QString here = QString::fromStdString((work / "tryby_pracy.txt").string());
  EXPECT_EQ(ui::HelpFilePath(installedFolder), here);  // neither: the name the operator knows
  installed.Write("tryby_pracy.txt", "installed");
  EXPECT_EQ(ui::HelpFilePath(installedFolder),
            QString::fromStdString((installed / "tryby_pracy.txt").string()));
  work.Write("tryby_pracy.txt", "local");
  EXPECT_EQ(ui::HelpFilePath(installedFolder), here);
}

class HelpViewerTest : public testing::Test {
 protected:
  // An opener script that records what it was given and ends with `status`.
  QStringList Opener(int status) {
    // echo ends the recorded arguments with a newline, which the comparison with `opened` has to
    // add.
    const auto script =
        dir.Write("opener.sh", "#!/bin/sh\necho \"$@\" > '" + (dir / "opened").string() +
                                   "'\nexit " + std::to_string(status) + "\n");
    ::chmod(script.c_str(), 0755);
    return {QString::fromStdString(script.string())};
  }
  bool Finish(ui::HelpViewer& viewer, const QString& file) {
    // The spy exists before Open, so a signal emitted inside that call is caught; wait() only sees
    // later ones, hence the isEmpty() check. False means a reported failure or no signal within
    // ten seconds.
    QSignalSpy finished(&viewer, &ui::HelpViewer::OpenerFinished);
    viewer.Open(file);
    if (finished.isEmpty() && !finished.wait(10000)) return false;
    return finished.first().first().toBool();
  }

  // Must stay above `text`, whose initializer writes into this folder.
  TempDir dir;
  QString text = QString::fromStdString(dir.Write("tryby_pracy.txt", "Tryby pracy\r\n").string());
};

TEST_F(HelpViewerTest, TheDesktopsViewerOpensTheText) {
  ui::HelpViewer viewer(Opener(0));
  EXPECT_TRUE(Finish(viewer, text));
  EXPECT_EQ(ReadAll(dir / "opened"), text.toStdString() + "\n");
  EXPECT_EQ(viewer.OwnWindow(), nullptr);
}

TEST_F(HelpViewerTest, WithoutAViewerForTextTheProgramShowsItItself) {
  ui::HelpViewer viewer(Opener(3));  // xdg-open: no method available
  EXPECT_FALSE(Finish(viewer, text));
  ASSERT_NE(viewer.OwnWindow(), nullptr);
  EXPECT_TRUE(viewer.OwnWindow()->isVisible());
  EXPECT_TRUE(viewer.OwnWindow()->isReadOnly());
  // The file's "\r\n" reads back as a single "\n".
  EXPECT_EQ(viewer.OwnWindow()->toPlainText(), "Tryby pracy\n");
  EXPECT_TRUE(viewer.OwnWindow()->windowTitle().startsWith("tryby_pracy.txt"));
}

TEST_F(HelpViewerTest, WithoutAnOpenerTheProgramShowsTheTextItself) {
  // Nothing was written under this name, so the start itself fails and there is no exit status to
  // judge.
  ui::HelpViewer viewer({QString::fromStdString((dir / "no-such-opener").string())});
  EXPECT_FALSE(Finish(viewer, text));
  ASSERT_NE(viewer.OwnWindow(), nullptr);
  EXPECT_EQ(viewer.OwnWindow()->toPlainText(), "Tryby pracy\n");
}

TEST_F(HelpViewerTest, AMissingTextIsSaidInTheWindow) {
  ui::HelpViewer viewer(Opener(4));
  EXPECT_FALSE(Finish(viewer, QString::fromStdString((dir / "missing.txt").string())));
  ASSERT_NE(viewer.OwnWindow(), nullptr);
  EXPECT_EQ(viewer.OwnWindow()->toPlainText(), "No such file or directory");
}

}  // namespace
