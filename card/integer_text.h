// Reading an integer the way the runtime's StrToInt does, for the card's base address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace card {

// Accepts, after leading spaces (spaces only):
//   an optional '+' or '-' and decimal digits, within the signed 32-bit range;
//   "$", "x", "X", "0x" or "0X" and 1 to 8 significant hexadecimal digits, no sign; values from
//   0x80000000 up read as negative.
// Nothing may follow the digits.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// A port address written as for ParseInteger that lies in 0..0xFFFF (the base given to
// --simulate, by the program and the card finder alike).
std::optional<std::uint16_t> ParsePortAddress(std::string_view text);

// ParseInteger, or RuntimeError("'<text>' is not a valid integer value"). A text longer than 255
// bytes is quoted by its first 255 followed by "...".
std::int32_t StrToInt(std::string_view text);

// The quoted part of that message.
std::string QuotedForMessage(std::string_view text);

}  // namespace card
