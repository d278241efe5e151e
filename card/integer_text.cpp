/*
 * Reads 32-bit integers from text in decimal or hexadecimal. ParseInteger skips leading spaces and
 * picks the base from the prefix. ParsePortAddress narrows its result to 16 bits, and StrToInt
 * turns a failed parse into an exception.
 */
#include "card/integer_text.h"

#include "errors/runtime_error.h"

namespace card {
namespace {

constexpr std::size_t kQuotedLimit = 255;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    // Leading zeros do not count towards the eight digits: "$00000000FF" has two significant ones
    // and gives 255.
    if (significant > 0 || d != 0) ++significant;
    if (significant > 8) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  // Eight digits fill all 32 bits, so "$FFFFFFFF" gives -1.
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is not.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Testing after each digit stops long input well before the 64-bit value could overflow.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  // A sign is not taken before a hexadecimal prefix: "-$10" goes to ParseDecimal and fails at the
  // '$'.
  if (text.front() == '$' || text.front() == 'x' || text.front() == 'X') {
    return ParseHex(text.substr(1));
  }
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(text.substr(2));
  }
  return ParseDecimal(text);
}

std::string QuotedForMessage(std::string_view text) {
  if (text.size() <= kQuotedLimit) return std::string(text);
  return std::string(text.substr(0, kQuotedLimit)) + "...";
}

std::optional<std::uint16_t> ParsePortAddress(std::string_view text) {
  const auto value = ParseInteger(text);
  // The sign test also turns away "$FFFFFFFF", which arrives here as -1.
  if (!value || *value < 0 || *value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::int32_t StrToInt(std::string_view text) {
  if (const auto value = ParseInteger(text)) return *value;
  throw errors::RuntimeError("'" + QuotedForMessage(text) + "' is not a valid integer value");
}

}  // namespace card
