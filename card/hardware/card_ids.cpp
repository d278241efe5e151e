/*
 * Turns configured ID text into vendor and device pairs, and decides by them whether a PCI
 * function may be the card. ReadConfiguredIds goes through the paths from IdFiles, ReadIdFile cuts
 * each file into lines, and ParseCardId converts a line. The collected list is then an argument of
 * MayBeTheCard, so nothing is kept here between calls.
 */
#include "card/hardware/card_ids.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace card {
namespace {

std::optional<std::uint16_t> ParseHexId(std::string_view text) {
  // The prefix is dropped before the length test: "0x1A2B" passes as "1A2B", while "0x1A" leaves
  // two digits and fails.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  if (text.size() != 4) return std::nullopt;
  std::uint16_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    // Exactly four digits reach this loop, so the shifts fit 16 bits: "1A2B" grows as 0x1, 0x1A,
    // 0x1A2, 0x1A2B.
    value = static_cast<std::uint16_t>(value << 4 | digit);
  }
  return value;
}

std::string_view Trimmed(std::string_view text) {
  // '\r' counts as blank so that lines ending in CR LF parse too.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<CardId> ParseCardId(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto vendor = ParseHexId(text.substr(0, colon));
  const auto device = ParseHexId(text.substr(colon + 1));
  if (!vendor || !device) return std::nullopt;
  return CardId{*vendor, *device};
}

std::vector<CardId> ReadIdFile(const std::filesystem::path& file, std::ostream& errors,
                               std::string_view who) {
  std::vector<CardId> ids;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Without a '#', find gives npos and substr keeps the whole line. The view points into `line`,
    // so it holds only until the next getline.
    const auto text = Trimmed(std::string_view(line).substr(0, line.find('#')));
    if (text.empty()) continue;
    if (const auto id = ParseCardId(text)) {
      ids.push_back(*id);
    } else {
      errors << who << file.string() << ":" << number << ": not a card ID: " << text << "\n";
    }
  }
  return ids;
}

std::vector<std::filesystem::path> IdFiles(const std::filesystem::path& programFolder) {
  // Where oscyloskop-setup writes the IDs, whatever prefix the programs were installed under:
  // the same binaries serve a package (/usr) and a build tree.
  std::vector<std::filesystem::path> files{"/etc/oscyloskop/kartolok.ids"};
  if (!programFolder.empty()) files.push_back(programFolder / "kartolok.ids");
  return files;
}

std::vector<CardId> ReadConfiguredIds(const std::filesystem::path& programFolder,
                                      std::ostream& errors, std::string_view who) {
  std::vector<CardId> ids;
  for (const auto& file : IdFiles(programFolder)) {
    const auto found = ReadIdFile(file, errors, who);
    ids.insert(ids.end(), found.begin(), found.end());
  }
  return ids;
}

bool MayBeTheCard(const PciFunction& function, const std::vector<CardId>& ids) {
  // The "?" that stands for an unnamed driver differs from kOwnDriver, so such a function is
  // refused as well.
  if (!function.driver.empty() && function.driver != kOwnDriver) return false;
  return ids.empty() ||
         std::find(ids.begin(), ids.end(), CardId{function.vendor, function.device}) != ids.end();
}

}  // namespace card
