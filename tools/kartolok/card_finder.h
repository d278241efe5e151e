// Looking the card up among the PCI functions and recording its I/O base in bar.txt.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "card/hardware/pci_sysfs.h"

namespace kartolok {

struct CardId {
  std::uint16_t vendor = 0;
  std::uint16_t device = 0;
  friend bool operator==(const CardId&, const CardId&) = default;
};

// "VVVV:DDDD", four hexadecimal digits each (an optional 0x before each is allowed).
std::optional<CardId> ParseCardId(std::string_view text);

// IDs from a config file: one "VVVV:DDDD" per line; blank lines and lines starting with '#'
// are skipped. Bad lines are named on `errors` and skipped. A missing file gives no IDs.
std::vector<CardId> ReadIdFile(const std::filesystem::path& file, std::ostream& errors);

struct FoundCard {
  card::PciFunction function;
  card::Port base = 0;
};

// The matching functions with an I/O BAR, in order of PCI address. A matching function without
// an I/O BAR is named on `errors` and left out.
std::vector<FoundCard> FindCards(const std::filesystem::path& sysfsRoot,
                                 const std::vector<CardId>& ids, std::ostream& errors);

// "$" and 4 uppercase hex digits, CR LF.
std::string BarFileText(card::Port base);

// Writes the text through a temporary file in the same folder, renamed into place. Returns 0
// or the error number.
int WriteFileAtomically(const std::filesystem::path& file, std::string_view text);

}  // namespace kartolok
