// A card finder for tests: writes bar.txt (or removes it) when run.
#pragma once

#include <optional>
#include <string>

#include "card/finder_launcher.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class FakeFinder : public card::FinderLauncher {
 public:
  FakeFinder(const TempDir& dir, std::optional<std::string> barContent)
      : dir_(dir), content_(std::move(barContent)) {}
  void RunFinder() override {
    ++runs;
    if (content_) dir_.Write("bar.txt", *content_);
  }
  int runs = 0;

 private:
  const TempDir& dir_;
  std::optional<std::string> content_;
};

}  // namespace testing_support
