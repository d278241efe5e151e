// Which PCI functions may be the card: the card IDs an installation configures, and the rule
// every port access and the card finder go by.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "card/hardware/pci_sysfs.h"

namespace card {

struct CardId {
  std::uint16_t vendor = 0;
  std::uint16_t device = 0;
  friend bool operator==(const CardId&, const CardId&) = default;
};

// The name of this program's own kernel driver.
inline constexpr char kOwnDriver[] = "oscyloskop";

// "VVVV:DDDD", four hexadecimal digits each (an optional 0x before each is allowed).
std::optional<CardId> ParseCardId(std::string_view text);

// IDs from a file: one "VVVV:DDDD" per line; '#' starts a comment, on a line of its own or after
// an ID; blank lines are skipped. Bad lines are named on `errors` (after `who`, the program's
// name) and skipped. A missing file gives no IDs.
std::vector<CardId> ReadIdFile(const std::filesystem::path& file, std::ostream& errors,
                               std::string_view who = "");

// Where an installation keeps its card IDs: /etc/oscyloskop/kartolok.ids, then
// kartolok.ids in `programFolder` (a development build keeps it beside its binaries).
std::vector<std::filesystem::path> IdFiles(const std::filesystem::path& programFolder);

// Every ID from those files, in order.
std::vector<CardId> ReadConfiguredIds(const std::filesystem::path& programFolder,
                                      std::ostream& errors, std::string_view who = "");

// A function may be the card when no kernel driver other than this program's own is bound to it
// and, when IDs are configured, its ID is one of them.
bool MayBeTheCard(const PciFunction& function, const std::vector<CardId>& ids);

}  // namespace card
