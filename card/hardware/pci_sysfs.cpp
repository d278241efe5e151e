/*
 * Reads the PCI functions from sysfs afresh on each call and keeps no cache. ListPciFunctions
 * builds one record per device folder from its small text files, its driver link and its resource
 * table. FindIoBar searches that list for the BAR around a port. Read failures become absent or
 * default values, so one odd device does not hide the others.
 */
#include "card/hardware/pci_sysfs.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace card {
namespace {

// IORESOURCE_IO in the flags column of a resource line.
constexpr std::uint64_t kIoResourceFlag = 0x100;
// The table goes on after these six with the expansion ROM and, for bridges, their windows; those
// lines are not read.
constexpr int kStandardBars = 6;

// A sysfs number such as "0x8086" or "0x020000", at most `largest`.
std::optional<std::uint32_t> ReadHex(const std::filesystem::path& file, std::uint32_t largest) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  try {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 16);
    // stoul stops at the first character that is no digit, so the length is compared: "0x80zz"
    // uses 4 of 6 characters and gives nothing.
    if (used != text.size() || value > largest) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The name of the driver bound to the function: the last part of its `driver` link.
std::string BoundDriver(const std::filesystem::path& functionDir) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(functionDir / "driver", error);
  if (!error) return target.filename().string();
  // Anything else called `driver` still means a driver is there.
  return std::filesystem::exists(functionDir / "driver", error) ? "?" : "";
}

std::vector<IoBar> ReadIoBars(const std::filesystem::path& functionDir) {
  std::vector<IoBar> bars;
  std::ifstream in(functionDir / "resource");
  std::string line;
  // A skipped line still advances the index, so BAR 2 keeps its number and its resource2 file when
  // BAR 1 is dropped.
  for (int index = 0; index < kStandardBars && std::getline(in, line); ++index) {
    std::istringstream fields(line);
    std::uint64_t start = 0, end = 0, flags = 0;
    if (!(fields >> std::hex >> start >> end >> flags)) continue;
    // The order test also keeps the size below from wrapping round.
    if (!(flags & kIoResourceFlag) || end < start || end > 0xFFFF) continue;
    if (start == 0 && end == 0) continue;
    // The end is inclusive: 0xD000 to 0xD01F gives 0x1F + 1 = 32 ports.
    bars.push_back({index, static_cast<Port>(start), static_cast<std::uint32_t>(end - start + 1),
                    functionDir / ("resource" + std::to_string(index))});
  }
  return bars;
}

}  // namespace

std::vector<PciFunction> ListPciFunctions(const std::filesystem::path& sysfsRoot) {
  std::vector<PciFunction> functions;
  std::error_code error;
  const auto devices = sysfsRoot / "bus" / "pci" / "devices";
  // The error_code forms do not throw on a missing folder: the list is then empty, and a failure
  // midway keeps what was read so far.
  for (std::filesystem::directory_iterator it(devices, error), end; !error && it != end;
       it.increment(error)) {
    const auto dir = it->path();
    const auto vendor = ReadHex(dir / "vendor", 0xFFFF);
    const auto device = ReadHex(dir / "device", 0xFFFF);
    if (!vendor || !device) continue;
    functions.push_back({dir.filename().string(), dir, static_cast<std::uint16_t>(*vendor),
                         static_cast<std::uint16_t>(*device),
                         ReadHex(dir / "class", 0xFFFFFF).value_or(0), BoundDriver(dir),
                         ReadIoBars(dir)});
  }
  // Directory order is unspecified; sorting makes the first match in FindIoBar repeatable.
  std::sort(functions.begin(), functions.end(),
            [](const PciFunction& a, const PciFunction& b) { return a.address < b.address; });
  return functions;
}

std::optional<BarLocation> FindIoBar(const std::filesystem::path& sysfsRoot, Port port) {
  for (auto& function : ListPciFunctions(sysfsRoot)) {
    for (const auto& bar : function.ioBars) {
      // Both are copied out, because the list is destroyed when the function returns.
      if (bar.Contains(port)) return BarLocation{function, bar};
    }
  }
  return std::nullopt;
}

}  // namespace card
