// A fake /sys with PCI functions, for the hardware backend and the card finder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testing_support {

struct FakeBar {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t flags = 0;  // 0x101 for an I/O BAR, 0x40200 for memory
};

inline constexpr std::uint64_t kIoFlags = 0x40101;
inline constexpr std::uint64_t kMemoryFlags = 0x40200;

class SysfsTree {
 public:
  explicit SysfsTree(const TempDir& dir) : dir_(dir) {}

  std::filesystem::path root() const { return dir_.path() / "sys"; }

  // Adds a function; an I/O BAR gets a resource<N> file of its size, like the kernel's.
  std::filesystem::path AddFunction(const std::string& address, const std::string& vendor,
                                    const std::string& device, const std::vector<FakeBar>& bars) {
    const auto fn = root() / "bus" / "pci" / "devices" / address;
    std::string resource;
    for (std::size_t i = 0; i < 13; ++i) {
      const FakeBar bar = i < bars.size() ? bars[i] : FakeBar{};
      char line[80];
      std::snprintf(line, sizeof line, "0x%016llx 0x%016llx 0x%016llx\n",
                    static_cast<unsigned long long>(bar.start),
                    static_cast<unsigned long long>(bar.end),
                    static_cast<unsigned long long>(bar.flags));
      resource += line;
      if (i < bars.size() && (bar.flags & 0x100)) {
        dir_.Write((fn / ("resource" + std::to_string(i))).string(),
                   std::string(bar.end - bar.start + 1, '\0'));
      }
    }
    dir_.Write((fn / "vendor").string(), vendor + "\n");
    dir_.Write((fn / "device").string(), device + "\n");
    dir_.Write((fn / "resource").string(), resource);
    dir_.Write((fn / "class").string(), "0x020000\n");
    return fn;
  }

  // Binds a driver to a function the way the kernel shows it: a `driver` link to its folder.
  void BindDriver(const std::filesystem::path& function, const std::string& driver) {
    const auto folder = root() / "bus" / "pci" / "drivers" / driver;
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(folder, function / "driver");
  }

 private:
  const TempDir& dir_;
};

}  // namespace testing_support
