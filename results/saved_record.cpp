/*
 * Parses a results file line by line into a SavedRecord, or into the line number and reason of the
 * first thing wrong. The reading has two phases: up to the column heads, header texts are picked
 * out by their prefixes and other lines are passed over; after them, a line must be blank or a
 * valid sample line. The helpers work on views into the one line buffer, which the next read
 * overwrites.
 */
#include "results/saved_record.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "results/bounded_line.h"

namespace results {
namespace {

constexpr std::size_t kQuotedLength = 60;
constexpr std::size_t kMostSampleLines = 32768;  // the card's memory

// Splits at runs of blanks and tabs, so a blank line gives no fields. The views point into `line`
// and are valid as long as its text is.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return fields;
    // The last field has no blank after it: npos is cut down to the line's length.
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
}

// The whole text must be a number: "12a", "1.5", "+5" and values too large for long long give
// nothing.
std::optional<long long> Integer(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view line) {
  if (line.size() <= kQuotedLength) return "'" + std::string(line) + "'";
  return "'" + std::string(line.substr(0, kQuotedLength)) + "...'";
}

bool IsColumnHeads(std::string_view line) {
  const auto fields = Fields(line);
  return fields.size() == 3 && fields[0] == "NR" && fields[1] == "INP1" && fields[2] == "INP2";
}

}  // namespace

ReadRecord ReadSavedRecord(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {std::nullopt, {0, std::strerror(errno)}};
  if (std::filesystem::is_directory(file)) return {std::nullopt, {0, std::strerror(EISDIR)}};

  SavedRecord record;
  bool headsSeen = false;
  int number = 0;
  std::string text;
  while (true) {
    const LineRead read = ReadBoundedLine(in, text, kMostLineLength);
    if (read == LineRead::End) break;
    ++number;
    if (read == LineRead::TooLong) {
      return {std::nullopt,
              {number, "longer than " + std::to_string(kMostLineLength) + " characters"}};
    }
    std::string_view line(text);
    // Fields does not split at '\r', so it would stick to the third value and make Integer refuse
    // it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Many editors start a UTF-8 file with a byte-order mark.
    if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!headsSeen) {
      headsSeen = IsColumnHeads(line);
      // A prefix counts at the very start of a line; if it occurs again before the column heads,
      // the later text replaces the earlier one.
      for (const auto& [prefix, kept] : {std::pair{kRateLinePrefix, &record.rateText},
                                         std::pair{kDateLinePrefix, &record.dateText},
                                         std::pair{kTimeLinePrefix, &record.timeText}}) {
        if (line.rfind(prefix, 0) == 0) *kept = line.substr(std::string_view(prefix).size());
      }
      continue;
    }
    const auto fields = Fields(line);
    if (fields.empty()) continue;
    // The count is tested before each access, since a line with fewer fields has no such element.
    const auto index = fields.size() == 3 ? Integer(fields[0]) : std::nullopt;
    const auto channel1 = fields.size() == 3 ? Integer(fields[1]) : std::nullopt;
    const auto channel2 = fields.size() == 3 ? Integer(fields[2]) : std::nullopt;
    if (!index || !channel1 || !channel2) {
      return {std::nullopt, {number, "not a sample line of three integers: " + Quoted(line)}};
    }
    const auto expected = static_cast<long long>(record.samples.size());
    if (*index != expected) {
      return {std::nullopt,
              {number, "sample number " + std::to_string(*index) + " where " +
                           std::to_string(expected) + " was due"}};
    }
    // Tested before adding, so sample number 32767 is still taken and 32768 is refused.
    if (record.samples.size() == kMostSampleLines) {
      return {std::nullopt, {number, "more than 32768 samples"}};
    }
    // A value beyond the samples' range is held at its end (read as clipped), as in every format.
    const auto held = [](long long value) {
      // Limited while still 64 bits wide, before the cast could cut off high bits: 70000 becomes
      // 63488.
      return static_cast<std::int32_t>(
          std::clamp<long long>(value, card::kLowestSample, card::kHighestSample));
    };
    record.samples.push_back({held(*channel1), held(*channel2)});
  }
  if (in.bad()) return {std::nullopt, {0, std::strerror(errno ? errno : EIO)}};
  // Named at the file's last line (0 for an empty file): where the reading ended.
  if (!headsSeen) {
    return {std::nullopt,
            {number,
             "no line of column heads \"NR INP1 INP2\" (which comes before the samples in a "
             "results file) up to the file's end"}};
  }
  // A record that is returned therefore has at least one sample.
  if (record.samples.empty()) {
    return {std::nullopt, {number, "no sample line after the column heads"}};
  }
  return {std::move(record), {}};
}

}  // namespace results
