#include "tools/kartolok/card_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace kartolok {
namespace {

std::optional<std::uint16_t> ParseHexId(std::string_view text) {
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
    value = static_cast<std::uint16_t>(value << 4 | digit);
  }
  return value;
}

std::string_view Trimmed(std::string_view text) {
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

std::vector<CardId> ReadIdFile(const std::filesystem::path& file, std::ostream& errors) {
  std::vector<CardId> ids;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto text = Trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    if (const auto id = ParseCardId(text)) {
      ids.push_back(*id);
    } else {
      errors << "kartolok: " << file.string() << ":" << number << ": not a card ID: " << text
             << "\n";
    }
  }
  return ids;
}

std::vector<FoundCard> FindCards(const std::filesystem::path& sysfsRoot,
                                 const std::vector<CardId>& ids, std::ostream& errors) {
  std::vector<FoundCard> found;
  for (auto& function : card::ListPciFunctions(sysfsRoot)) {
    const CardId id{function.vendor, function.device};
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
    if (function.ioBars.empty()) {
      errors << "kartolok: " << function.address << " matches but has no I/O BAR\n";
      continue;
    }
    const card::Port base = function.ioBars.front().start;
    found.push_back({std::move(function), base});
  }
  return found;
}

std::string BarFileText(card::Port base) {
  char text[16];
  std::snprintf(text, sizeof text, "$%04X\r\n", static_cast<unsigned>(base));
  return text;
}

int WriteFileAtomically(const std::filesystem::path& file, std::string_view text) {
  std::string temporary = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  int error = 0;
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    error = errno ? errno : EIO;
  }
  if (::fchmod(fd, 0644) != 0 && !error) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error) ::unlink(temporary.c_str());
  return error;
}

}  // namespace kartolok
