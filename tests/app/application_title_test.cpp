// The window's title from the program's file name.
#include "app/application_title.h"

#include <gtest/gtest.h>

namespace {

// The folder part and everything from the file name's first dot are dropped; the first letter
// keeps its case and the rest is lowered.
TEST(ApplicationTitleTest, TakesFileNameUpToFirstDotLowerCasedAfterFirst) {
  EXPECT_EQ(app::ApplicationTitle("/usr/local/bin/oscyloskop"), "oscyloskop");
  EXPECT_EQ(app::ApplicationTitle("./build/bin/OSCYLOSKOP.bin.old"), "Oscyloskop");
  EXPECT_EQ(app::ApplicationTitle("C/Project1.exe"), "Project1");
  EXPECT_EQ(app::ApplicationTitle("oscyloskop"), "oscyloskop");
  EXPECT_EQ(app::ApplicationTitle("/opt/x.y/aBC"), "abc");
  // A leading dot leaves nothing before it, so the title is empty.
  EXPECT_EQ(app::ApplicationTitle("/opt/.hidden"), "");
}

}  // namespace
