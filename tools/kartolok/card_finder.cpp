/*
 * Finds the PCI functions that may be the oscilloscope card, describes them, and prepares the text
 * and file that record a base port. CardBar chooses the I/O BAR for the whole file, so searching,
 * probing and describing agree on the same ports. A probe reads a single byte, and its result goes
 * to DescribeFunction for display.
 */
#include "tools/kartolok/card_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "card/hardware/port_route.h"

namespace kartolok {
namespace {

// digits is a minimum width: 0x10 with 4 gives "0010", and a longer value is not cut.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

}  // namespace

// The first I/O BAR with enough ports wins; a larger one will do, smaller ones are passed over.
std::optional<card::IoBar> CardBar(const card::PciFunction& function) {
  for (const auto& bar : function.ioBars) {
    if (bar.size >= card::kCardPortCount) return bar;
  }
  return std::nullopt;
}

bool IsCandidate(const card::PciFunction& function) {
  return CardBar(function) && card::MayBeTheCard(function, {});
}

// Functions with other IDs are skipped silently; one that matches but cannot be used is explained
// on errors, and the search goes on.
std::vector<FoundCard> FindCards(const std::filesystem::path& sysfsRoot,
                                 const std::vector<CardId>& ids, std::ostream& errors) {
  std::vector<FoundCard> found;
  for (auto& function : card::ListPciFunctions(sysfsRoot)) {
    const CardId id{function.vendor, function.device};
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
    if (!card::MayBeTheCard(function, ids)) {
      errors << "kartolok: " << function.address << " matches but the driver " << function.driver
             << " is bound to it\n";
      continue;
    }
    const auto bar = CardBar(function);
    if (!bar) {
      errors << "kartolok: " << function.address << " matches but has no I/O BAR of "
             << card::kCardPortCount << " ports\n";
      continue;
    }
    // bar is a copy, so it stays valid although function is moved from.
    found.push_back({std::move(function), bar->start});
  }
  return found;
}

// Only the upper four bits identify the card: 0xA7 would be compared as 0xA. A status that was not
// read is never the card.
bool Probe::IsCard() const {
  return status && (*status >> 4) == card::kCardIdentity;
}

// Checks again that the function qualifies before touching a port, then reads one byte at the
// BAR's start over a read-only route. Failures come back as errno values: EPERM when unqualified,
// EACCES when no route opens, otherwise the read's own error.
Probe ProbeStatus(const card::PciFunction& function, card::RawPortAccess& raw) {
  const auto bar = CardBar(function);
  if (!bar || !card::MayBeTheCard(function, {})) return {std::nullopt, EPERM};
  const card::OpenedRoute opened =
      card::OpenRoute({function, *bar}, bar->start, 1, card::RouteUse::ReadOnly, raw);
  if (!opened.route) return {std::nullopt, EACCES};
  std::uint32_t value = 0;
  if (const int error = opened.route->In(0, 1, value)) return {std::nullopt, error};
  return {static_cast<std::uint8_t>(value), 0};
}

std::string DescribeFunction(const card::PciFunction& function, const std::optional<Probe>& probe) {
  std::string line = function.address + " " + Hex(function.vendor, 4) + ":" +
                     Hex(function.device, 4) + " class " + Hex(function.classCode, 6) + ", ";
  if (function.driver.empty()) {
    line += "no driver";
  } else if (function.driver == card::kOwnDriver) {
    line += "driver oscyloskop (this program's own";
    if (const auto node = card::DriverNode(function, "/dev"); !node.empty()) {
      line += ", node " + node.string();
    }
    line += ")";
  } else {
    line += "driver " + function.driver;
  }
  const auto bar = CardBar(function);
  // With no BAR large enough the first is shown, so the function must have at least one I/O BAR.
  const card::IoBar& shown = bar ? *bar : function.ioBars.front();
  line += ", I/O BAR" + std::to_string(shown.index) + " " + Hex(shown.start, 4) + " (" +
          std::to_string(shown.size) + " ports)";
  if (!IsCandidate(function)) return line;
  line += ": candidate";
  if (!probe) return line;
  if (probe->status) {
    line += "; status byte 0x" + Hex(*probe->status, 2) +
            (probe->IsCard() ? ": the card" : ": not the card");
  } else {
    line += "; status byte unreadable (" + std::string(std::strerror(probe->error)) + ")";
  }
  return line;
}

// Port 0x300 gives "$0300" and a CR LF line end.
std::string BarFileText(card::Port base) {
  char text[16];
  std::snprintf(text, sizeof text, "$%04X\r\n", static_cast<unsigned>(base));
  return text;
}

// Returns 0 or an errno value. The temporary file sits in the target's folder because rename
// replaces a file atomically only within one file system; on failure it is removed and the old
// file stays.
int WriteFileAtomically(const std::filesystem::path& file, std::string_view text) {
  std::string temporary = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  int error = 0;
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    error = errno ? errno : EIO;
  }
  // mkstemp creates the file readable by its owner alone; this lets others read it. Here and below
  // the first error is the one kept.
  if (::fchmod(fd, 0644) != 0 && !error) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error) ::unlink(temporary.c_str());
  return error;
}

}  // namespace kartolok
