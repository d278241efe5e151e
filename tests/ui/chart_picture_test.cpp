// The chart's picture menu: opened by a right click that does not move, saving PNG and PDF,
// copying to the clipboard.
#include "ui/chart/chart_picture.h"
#include "ui/calibration/calibration_keeper.h"
#include "ui/main_window/chart_tools.h"
#include "ui/measurements/measurements_presenter.h"
#include "ui/records/record_logging.h"
#include "ui/spectrum/spectrum_presenter.h"
#include "ui/traces/traces_presenter.h"
#include "ui/xy/xy_presenter.h"

#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QStyleHints>
#include <cmath>
#include <cstring>

#include "acquisition/readout.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/form_fixture.h"
#include "tests/ui/mouse.h"

namespace {

using testing_support::ReadAll;
using testing_support::SendMouse;

// Opens the main window on the simulated card, draws one record and works the chart's picture menu
// through mouse and key events. Save goes the operator's way: a right click makes the menu,
// triggering its entry runs the action, and RecordingDialogs answers in place of the file dialog
// with the path the test chose.
class ChartPictureTest : public testing_support::FormTest {
 protected:
  void SetUp() override {
    Open().show();
    // A sine on channel 1 and a square on channel 2, drawn as a record is.
    for (int i = 0; i < 512; ++i) {
      // About four periods of the sine (2 * pi * 20 is about 126 samples), and a square that
      // changes sign every 64 samples, starting at -1000.
      form->state().Inp1[i] = static_cast<std::int32_t>(1500 * std::sin(i / 20.0));
      form->state().Inp2[i] = (i / 64) % 2 ? 1000 : -1000;
    }
    acquisition::PlotSamples(*ui().Chart1, form->state(), 511);
    ui().Chart1->replot();
  }
  QPoint PlotCenter() { return ui().Chart1->axisRect()->rect().center(); }
  static int DragDistance() { return QGuiApplication::styleHints()->startDragDistance(); }
  void RightClick(QPoint at) {
    SendMouse(ui().Chart1, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouse(ui().Chart1, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  }
  QAction* Action(const QString& text) {
    // The menu does not exist until it is first opened, so a null result can mean either that or
    // that no entry has this text. Right-click before calling this.
    if (!form->Tools().MenuMade()) return nullptr;
    for (QAction* action : form->Tools().MenuMade()->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }
  void Save(const std::filesystem::path& file) {
    RightClick(PlotCenter());
    // The name must be in place before the trigger, because the dialog is asked while the action
    // runs.
    dialogs.pictureName = QString::fromStdString(file.string());
    QAction* save = Action("Zapisz wykres jako obraz...");
    // A failed assert leaves Save but not the test that called it; the checks there still run.
    ASSERT_NE(save, nullptr);
    save->trigger();
  }
  // Pixels of the channels' colours in a picture.
  static std::pair<int, int> RedAndBlue(const QImage& picture) {
    int red = 0, blue = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        // Each comparison adds 0 or 1. The limits let slightly blended pixels through: (230, 40,
        // 40) is red, the half-white (255, 128, 128) is not.
        red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
      }
    }
    return {red, blue};
  }
};

TEST_F(ChartPictureTest, ARightClickThatDoesNotMoveOpensTheMenu) {
  RightClick(PlotCenter());
  ASSERT_NE(form->Tools().MenuMade(), nullptr);
  EXPECT_TRUE(form->Tools().MenuMade()->isVisible());
  QStringList texts;
  for (QAction* action : form->Tools().MenuMade()->actions()) texts << action->text();
  EXPECT_EQ(texts.mid(0, 2),
            (QStringList{"Zapisz wykres jako obraz...", "Kopiuj wykres do schowka"}));
  form->Tools().MenuMade()->hide();
  RightClick(ui().Chart1->Title()->outerRect().center());  // anywhere on the chart
  EXPECT_TRUE(form->Tools().MenuMade()->isVisible());
}

// From the keyboard, with the chart focused (it takes the focus by Tab): the Menu key (which
// the window system delivers as a keyboard context-menu event) and Shift+F10 open the menu over
// the chart. tests/e2e/spectrum_texts.sh presses the keys themselves on a real X server.
TEST_F(ChartPictureTest, TheMenuKeyAndShiftF10OpenTheMenuOnTheFocusedChart) {
  EXPECT_EQ(ui().Chart1->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5));
  QCoreApplication::sendEvent(ui().Chart1, &menuKey);
  ASSERT_NE(form->Tools().MenuMade(), nullptr);
  EXPECT_TRUE(form->Tools().MenuMade()->isVisible());
  // The menu is a top-level window with global coordinates, so its corner is mapped into the chart
  // before the comparison.
  EXPECT_TRUE(ui().Chart1->rect().contains(
      ui().Chart1->mapFromGlobal(form->Tools().MenuMade()->geometry().topLeft())));
  form->Tools().MenuMade()->hide();
  QTest::keyClick(ui().Chart1, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(form->Tools().MenuMade()->isVisible());
  form->Tools().MenuMade()->hide();
  QTest::keyClick(ui().Chart1, Qt::Key_F10);  // F10 alone is no menu
  EXPECT_FALSE(form->Tools().MenuMade()->isVisible());
  // A right click's context-menu event opens nothing of itself: the release does.
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
  // This event can arrive before it is known whether the press becomes a pan, so the menu waits
  // for the release.
  QCoreApplication::sendEvent(ui().Chart1, &mouse);
  EXPECT_FALSE(form->Tools().MenuMade()->isVisible());
}

TEST_F(ChartPictureTest, ARightDragPansAndOpensNothing) {
  const QCPRange before = ui().Chart1->xAxis->range();
  testing_support::Drag(ui().Chart1, Qt::RightButton, PlotCenter(), PlotCenter() + QPoint(-40, 10));
  EXPECT_NE(ui().Chart1->xAxis->range(), before);
  // No menu made and a menu made but hidden both count as nothing opened.
  EXPECT_TRUE(form->Tools().MenuMade() == nullptr || !form->Tools().MenuMade()->isVisible());
  // A drag that comes back to where it began is still a drag.
  testing_support::Drag(ui().Chart1, Qt::RightButton, PlotCenter(), PlotCenter() + QPoint(30, 0));
  // Press and release are at the same point here; the excursion of the full drag distance between
  // them is what makes it a drag. Comparing the end points alone would open the menu.
  SendMouse(ui().Chart1, QEvent::MouseButtonPress, PlotCenter(), Qt::RightButton, Qt::RightButton);
  SendMouse(ui().Chart1, QEvent::MouseMove, PlotCenter() + QPoint(DragDistance(), 0), Qt::NoButton,
            Qt::RightButton);
  SendMouse(ui().Chart1, QEvent::MouseMove, PlotCenter(), Qt::NoButton, Qt::RightButton);
  SendMouse(ui().Chart1, QEvent::MouseButtonRelease, PlotCenter(), Qt::RightButton, Qt::NoButton);
  EXPECT_TRUE(form->Tools().MenuMade() == nullptr || !form->Tools().MenuMade()->isVisible());
}

// A hand's wobble, or a touchpad's, between press and release: less than the platform's drag
// distance is still a click. The view stays where it was.
TEST_F(ChartPictureTest, ARightClickThatMovesLessThanTheDragDistanceIsAClick) {
  // The last wobble below needs a distance above 2 to move sideways at all. With a distance of 10
  // it is (8, 1), 9 pixels in all, one short of a drag.
  ASSERT_GT(DragDistance(), 2);
  const QCPRange before = ui().Chart1->xAxis->range();
  const QPoint at = PlotCenter();
  for (const QPoint wobble : {QPoint(1, 0), QPoint(0, -1), QPoint(DragDistance() - 2, 1)}) {
    SendMouse(ui().Chart1, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouse(ui().Chart1, QEvent::MouseMove, at + wobble, Qt::NoButton, Qt::RightButton);
    SendMouse(ui().Chart1, QEvent::MouseButtonRelease, at + wobble, Qt::RightButton, Qt::NoButton);
    ASSERT_NE(form->Tools().MenuMade(), nullptr) << wobble.x() << "," << wobble.y();
    EXPECT_TRUE(form->Tools().MenuMade()->isVisible());
    form->Tools().MenuMade()->hide();
    // Equal, not near: the pan must not begin until the distance is reached.
    EXPECT_EQ(ui().Chart1->xAxis->range(), before);
    EXPECT_FALSE(ui().Chart1->IsZoomed());
  }
}

TEST_F(ChartPictureTest, PngAtTwiceTheResolutionShowsBothTraces) {
  Save(dir / "wykres.png");
  EXPECT_EQ(dialogs.pictureAsks, 1);
  const std::string png = ReadAll(dir / "wykres.png");
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  QImage picture;
  ASSERT_TRUE(picture.loadFromData(QByteArray::fromStdString(png), "PNG"));
  EXPECT_EQ(picture.size(), ui().Chart1->size() * 2);
  const auto [red, blue] = RedAndBlue(picture);
  EXPECT_GT(red, 500);
  EXPECT_GT(blue, 500);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(ChartPictureTest, ThePictureIsTheChartAsShownZoomIncluded) {
  const QImage whole = ui::ChartImage(*ui().Chart1);
  // The record is moved 200 pixels to the right, so its end leaves the plot and fewer red pixels
  // are left to count.
  testing_support::Drag(ui().Chart1, Qt::RightButton, PlotCenter(), PlotCenter() + QPoint(200, 0));
  ui().Chart1->replot();
  const QImage panned = ui::ChartImage(*ui().Chart1);
  EXPECT_LT(RedAndBlue(panned).first, RedAndBlue(whole).first);  // part of the record moved out
}

TEST_F(ChartPictureTest, PdfIsVectorsOnAPageOfTheChartsSize) {
  // The upper-case extension still selects PDF and stays as typed in the file's name.
  Save(dir / "wykres.PDF");
  const std::string pdf = ReadAll(dir / "wykres.PDF");
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_GT(pdf.size(), 2000u);
  // An embedded image would show up as this plain text in its object's dictionary, which stays
  // readable even where streams are compressed.
  EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);  // no pixels
  // One point on the page for one pixel of the chart. The numbers are written with six decimals,
  // so whole sizes get the zeros appended.
  const std::string box = "/MediaBox [0 0 " + std::to_string(ui().Chart1->width()) + ".000000 " +
                          std::to_string(ui().Chart1->height()) + ".000000]";
  EXPECT_NE(pdf.find(box), std::string::npos) << box;
}

// The name's extension, or the chosen filter when the name has none, decides the format.
struct TargetCase {
  // name and filter go in as the dialog would return them; fileName and format are what must come
  // out.
  const char* name;
  const char* filter;
  const char* fileName;
  const char* format;
};

// An extension in the name wins over the filter, even one that is neither PNG nor PDF. Without one
// the filter decides, and an empty filter gives PNG. A trailing dot is no extension, nor is a dot
// in a folder's name such as /d.x. The file's name keeps its case while the format is in lower
// case: wykres.JPEG gives jpeg.
TEST(PictureTargetTest, TheFilterOrTheExtensionDecidesTheFormat) {
  const TargetCase cases[] = {
      {"/d/wykres", "Dokument PDF (*.pdf)", "/d/wykres.pdf", "pdf"},
      {"/d/wykres", "Obraz PNG (*.png)", "/d/wykres.png", "png"},
      {"/d/wykres", "", "/d/wykres.png", "png"},
      {"/d/wykres.", "Dokument PDF (*.pdf)", "/d/wykres.pdf", "pdf"},
      {"/d.x/wykres", "Dokument PDF (*.pdf)", "/d.x/wykres.pdf", "pdf"},
      {"/d/wykres.jpg", "Obraz PNG (*.png)", "/d/wykres.jpg", "jpg"},
      {"/d/wykres.JPEG", "Dokument PDF (*.pdf)", "/d/wykres.JPEG", "jpeg"},
      {"/d/wykres.bmp", "Dokument PDF (*.pdf)", "/d/wykres.bmp", "bmp"},
      {"/d/wykres.Pdf", "Obraz PNG (*.png)", "/d/wykres.Pdf", "pdf"},
  };
  for (const TargetCase& c : cases) {
    EXPECT_EQ(ui::PictureTargetOf(c.name, c.filter), (ui::PictureTarget{c.fileName, c.format}))
        << c.name << " with " << c.filter;
  }
}

TEST_F(ChartPictureTest, APdfChosenByItsFilterIsAPdfWithItsExtension) {
  dialogs.pictureFilter = "Dokument PDF (*.pdf)";
  Save(dir / "wykres");
  EXPECT_TRUE(dialogs.errors.empty());
  // The extension is added before the file is written, so the bare name must not appear.
  EXPECT_FALSE(std::filesystem::exists(dir / "wykres"));
  EXPECT_EQ(ReadAll(dir / "wykres.pdf").substr(0, 5), "%PDF-");
}

TEST_F(ChartPictureTest, AJpegNameGetsJpegBytes) {
  // The dialog's filter is still the PNG one here, so the bytes show that the extension wins.
  Save(dir / "wykres.jpg");
  const std::string jpeg = ReadAll(dir / "wykres.jpg");
  ASSERT_GT(jpeg.size(), 3u);
  EXPECT_EQ(jpeg.substr(0, 3), std::string("\xFF\xD8\xFF", 3));
  QImage picture;
  EXPECT_TRUE(picture.loadFromData(QByteArray::fromStdString(jpeg), "JPEG"));
  EXPECT_EQ(picture.size(), ui().Chart1->size() * 2);
}

TEST_F(ChartPictureTest, AnExtensionNothingWritesIsRefusedAndNothingIsWritten) {
  Save(dir / "wykres.xyz");
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{
                                "Nieznany format obrazu \".xyz\": zapisz jako .png, .pdf, .jpg "
                                "albo .bmp"});
  EXPECT_FALSE(std::filesystem::exists(dir / "wykres.xyz"));
}

TEST_F(ChartPictureTest, AMissingFolderShowsTheBoxAndLeavesNothing) {
  Save(dir / "missing" / "wykres.png");
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Invalid filename"});
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(ChartPictureTest, CancellingTheDialogSavesNothing) {
  Save("");
  // Shows that the dialog did come up, so nothing was saved because of the cancel and not for want
  // of asking.
  EXPECT_EQ(dialogs.pictureAsks, 1);
  EXPECT_TRUE(dialogs.errors.empty());
  // Counting the folder's entries also catches a leftover under some other name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // bar.txt
}

TEST_F(ChartPictureTest, AFullDiskKeepsTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const auto small = dir / "small";
  std::filesystem::create_directory(small);
  // A 16 KiB file system has room for the small old file but not for the picture.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
  }
  // Written after the mount; a file put there earlier would be hidden beneath it.
  testing_support::TempDir::WriteAt(small / "wykres.png", "old picture");
  Save(small / "wykres.png");
  // Both results are read while the file system is still mounted, since the unmount below takes
  // its files away.
  const std::string kept = ReadAll(small / "wykres.png");
  const auto left = std::distance(std::filesystem::directory_iterator(small), {});
  ::umount2(small.c_str(), MNT_DETACH);
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Disk full"});
  EXPECT_EQ(kept, "old picture");
  // The old picture alone: no part-written file stays beside it.
  EXPECT_EQ(left, 1);
}

TEST_F(ChartPictureTest, CopyPutsThePictureOnTheClipboard) {
  // Emptied first, so an image found later comes from this copy.
  QGuiApplication::clipboard()->clear();
  RightClick(PlotCenter());
  QAction* copy = Action("Kopiuj wykres do schowka");
  ASSERT_NE(copy, nullptr);
  copy->trigger();
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  EXPECT_EQ(copied.size(), ui().Chart1->size() * 2);
  const auto [red, blue] = RedAndBlue(copied);
  EXPECT_GT(red, 500);
  EXPECT_GT(blue, 500);
}

}  // namespace
