#include "card/hardware/pci_sysfs.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace card {
namespace {

// IORESOURCE_IO in the flags column of a resource line.
constexpr std::uint64_t kIoResourceFlag = 0x100;
constexpr int kStandardBars = 6;

std::optional<std::uint16_t> ReadId(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  try {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 16);
    if (used != text.size() || value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<IoBar> ReadIoBars(const std::filesystem::path& functionDir) {
  std::vector<IoBar> bars;
  std::ifstream in(functionDir / "resource");
  std::string line;
  for (int index = 0; index < kStandardBars && std::getline(in, line); ++index) {
    std::istringstream fields(line);
    std::uint64_t start = 0, end = 0, flags = 0;
    if (!(fields >> std::hex >> start >> end >> flags)) continue;
    if (!(flags & kIoResourceFlag) || end < start || end > 0xFFFF) continue;
    if (start == 0 && end == 0) continue;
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
  for (std::filesystem::directory_iterator it(devices, error), end; !error && it != end;
       it.increment(error)) {
    const auto dir = it->path();
    const auto vendor = ReadId(dir / "vendor");
    const auto device = ReadId(dir / "device");
    if (!vendor || !device) continue;
    functions.push_back({dir.filename().string(), *vendor, *device, ReadIoBars(dir)});
  }
  std::sort(functions.begin(), functions.end(),
            [](const PciFunction& a, const PciFunction& b) { return a.address < b.address; });
  return functions;
}

std::optional<BarLocation> FindIoBar(const std::filesystem::path& sysfsRoot, Port port) {
  for (auto& function : ListPciFunctions(sysfsRoot)) {
    for (const auto& bar : function.ioBars) {
      if (bar.Contains(port)) return BarLocation{function, bar};
    }
  }
  return std::nullopt;
}

}  // namespace card
