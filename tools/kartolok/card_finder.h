// Looking the card up among the PCI functions, describing them for the operator, and recording
// the card's I/O base in bar.txt.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "card/hardware/card_ids.h"
#include "card/hardware/pci_sysfs.h"
#include "card/hardware/raw_port_access.h"

namespace kartolok {

using card::CardId;

// The BAR the card's 16 ports live in: the function's first I/O BAR of at least 16 ports.
std::optional<card::IoBar> CardBar(const card::PciFunction& function);

// A function that could be the card when nothing is known of its ID: it has such a BAR and no
// driver bound but this program's own.
bool IsCandidate(const card::PciFunction& function);

struct FoundCard {
  card::PciFunction function;
  card::Port base = 0;
};

// The functions with one of the IDs that may be the card and have a BAR for it, in order of PCI
// address. A matching function left out (a driver bound, no such BAR) is named on `errors`.
std::vector<FoundCard> FindCards(const std::filesystem::path& sysfsRoot,
                                 const std::vector<CardId>& ids, std::ostream& errors);

// The status byte at the base of a candidate's card BAR, read (never written) through the
// routes the program itself uses, or why it could not be read.
struct Probe {
  std::optional<std::uint8_t> status;
  int error = 0;
  bool IsCard() const;  // identity bits 4-7 read 9
};
Probe ProbeStatus(const card::PciFunction& function, card::RawPortAccess& raw);

// One line for `--list`: address, ID, class, driver, the card BAR (else the first I/O BAR) and
// whether it is a candidate; with a probe, what the status byte said.
std::string DescribeFunction(const card::PciFunction& function,
                             const std::optional<Probe>& probe = std::nullopt);

// "$" and 4 uppercase hex digits, CR LF.
std::string BarFileText(card::Port base);

// Writes the text through a temporary file in the same folder, renamed into place. Returns 0
// or the error number.
int WriteFileAtomically(const std::filesystem::path& file, std::string_view text);

}  // namespace kartolok
