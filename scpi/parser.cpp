/*
 * Turns the text of one line into units and compares header words with patterns. ParseLine cuts
 * the line at ';' outside quotes, reads each header up to its first blank, then cuts the rest at
 * ',' and reads the parameters one by one. The readers return an error rather than throw, and the
 * first one ends the line while the finished units stay. Header nodes keep the case they were
 * written in; matching brings both sides to upper case when it compares.
 */
#include "scpi/parser.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace scpi {
namespace {

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

bool Printable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F;
}

bool Letter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// A byte outside printable ASCII where no string holds it: -101; another misplaced one: -102.
Error Misplaced(char c, const std::string& where) {
  if (!Printable(c)) return {-101, where};
  return {-102, where};
}

// Splits at `separator` outside quoted strings; nothing for a string left open.
std::optional<std::vector<std::string_view>> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (quote != 0) return std::nullopt;
  // The piece after the last separator counts even when empty: "1," gives "1" and "", and
  // ReadParameter refuses the second.
  parts.push_back(text.substr(start));
  return parts;
}

std::optional<Error> ReadHeader(std::string_view header, Unit& unit) {
  if (header.empty()) return Error{-102, "a command has no header"};
  for (const char c : header) {
    if (!Letter(c) && !Digit(c) && c != '_' && c != ':' && c != '*' && c != '?') {
      return Misplaced(c, "in the header");
    }
  }
  if (header.back() == '?') {
    unit.query = true;
    header.remove_suffix(1);
  }
  if (header.find('?') != std::string_view::npos) return Error{-102, "'?' inside the header"};
  if (header.front() == '*') {
    unit.common = true;
    header.remove_prefix(1);
    if (header.empty() || header.find_first_of("*:") != std::string_view::npos) {
      return Error{-102, "a common command is '*' and a word"};
    }
    unit.nodes.emplace_back(header);
    return std::nullopt;
  }
  if (header.front() == ':') {
    unit.absolute = true;
    header.remove_prefix(1);
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end = header.find(':', start);
    // At the last node `end` is npos, so the count is larger than what is left and substr stops at
    // the end of the header.
    const std::string_view node = header.substr(start, end - start);
    if (node.empty() || !Letter(node.front()) || node.find('*') != std::string_view::npos) {
      return Error{-102, "an empty or malformed node in the header"};
    }
    unit.nodes.emplace_back(node);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<Error> ReadParameter(std::string_view text, Parameter& parameter) {
  text = Trimmed(text);
  if (text.empty()) return Error{-102, "an empty parameter"};
  const char first = text.front();
  if (first == '"' || first == '\'') {
    if (text.size() < 2 || text.back() != first) return Error{-102, "text after a string"};
    std::string contents;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      if (text[i] == first) {
        // Two quotes in a row stand for one: "a""b" has the contents a"b. The test on i + 2 keeps
        // the closing quote from being taken as the second of a pair.
        if (i + 2 < text.size() && text[i + 1] == first) {
          contents += first;
          ++i;
          continue;
        }
        return Error{-102, "text after a string"};
      }
      contents += text[i];
    }
    parameter.kind = Parameter::Kind::String;
    parameter.text = std::move(contents);
    return std::nullopt;
  }
  if (first == '#') return Error{-104, "no command here takes a block"};
  if (Letter(first)) {
    for (const char c : text) {
      if (!Letter(c) && !Digit(c) && c != '_') return Misplaced(c, "in a keyword");
    }
    parameter.kind = Parameter::Kind::Keyword;
    parameter.text = Upper(text);
    return std::nullopt;
  }
  // A decimal number, optionally followed by a suffix of letters.
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  const std::size_t mantissa = end;
  while (end < text.size() && Digit(text[end])) ++end;
  if (end < text.size() && text[end] == '.') ++end;
  while (end < text.size() && Digit(text[end])) ++end;
  const std::string_view digits = text.substr(mantissa, end - mantissa);
  if (digits.empty() || digits == ".") return Misplaced(first, "not a number, keyword or string");
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t exponentDigits = exponent;
    while (exponent < text.size() && Digit(text[exponent])) ++exponent;
    if (exponent > exponentDigits) end = exponent;  // else an "E" suffix, such as "1 E"
  }
  std::string number(text.substr(0, end));
  // std::from_chars takes a leading '-' but not a '+', so "+5" would fail without this.
  if (number.front() == '+') number.erase(0, 1);
  double value = 0;
  const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || stop != number.data() + number.size() || !std::isfinite(value)) {
    return Error{-102, "a malformed number"};
  }
  // Blanks may stand between number and suffix: "500 kHz" gives number 500 and suffix "KHZ", still
  // unscaled.
  std::string_view suffix = Trimmed(text.substr(end));
  for (const char c : suffix) {
    if (!Letter(c)) return Misplaced(c, "after a number");
  }
  parameter.kind = Parameter::Kind::Number;
  parameter.text = std::string(text.substr(0, end));
  parameter.number = value;
  parameter.suffix = Upper(suffix);
  return std::nullopt;
}

}  // namespace

ParsedLine ParseLine(std::string_view line) {
  ParsedLine parsed;
  const auto units = Split(line, ';');
  if (!units) {
    // An open string leaves no sure place to cut, so the whole line fails with no units, not even
    // those before the string.
    parsed.fault = Error{-102, "a string is not closed"};
    return parsed;
  }
  for (std::string_view text : *units) {
    text = Trimmed(text);
    if (text.empty()) continue;  // "*CLS;" and blank lines hold nothing more
    std::size_t headerEnd = 0;
    while (headerEnd < text.size() && !Blank(text[headerEnd])) ++headerEnd;
    Unit unit;
    if (auto fault = ReadHeader(text.substr(0, headerEnd), unit)) {
      parsed.fault = fault;
      return parsed;
    }
    const std::string_view rest = Trimmed(text.substr(headerEnd));
    if (!rest.empty()) {
      // The result is used unchecked. The split at ';' has proved each string in the line closed
      // and cuts only outside strings, and ReadHeader admits no quote, so `rest` cannot hold an
      // open one.
      const auto parts = Split(rest, ',');
      for (const std::string_view part : *parts) {
        Parameter parameter;
        if (auto fault = ReadParameter(part, parameter)) {
          parsed.fault = fault;
          return parsed;
        }
        unit.parameters.push_back(std::move(parameter));
      }
    }
    parsed.units.push_back(std::move(unit));
  }
  return parsed;
}

// The short form is whatever is not lower case, so digits belong to both forms: "CHANnel1" accepts
// "chan1" and "channel1", but not "CHANN1" or "CHAN".
bool MnemonicMatches(std::string_view mnemonic, std::string_view written) {
  std::string shortForm;
  for (const char c : mnemonic) {
    if (!std::islower(static_cast<unsigned char>(c))) shortForm += c;
  }
  const std::string upper = Upper(written);
  return upper == shortForm || upper == Upper(mnemonic);
}

// A node takes the optional flag in force when it ends, so each bracket closes the node before it
// changes the flag. "INITiate[:IMMediate]" gives a required INIT/INITIATE and an optional
// IMM/IMMEDIATE.
HeaderPattern::HeaderPattern(std::string_view pattern) {
  if (!pattern.empty() && pattern.front() == '*') {
    common_ = true;
    nodes_.push_back({Upper(pattern.substr(1)), Upper(pattern.substr(1)), false});
    return;
  }
  bool optional = false;
  std::string current;
  auto finish = [&] {
    // After '[' or ']' a ':' finds nothing collected, and no empty node may come of it.
    if (current.empty()) return;
    Node node;
    for (const char c : current) {
      if (!std::islower(static_cast<unsigned char>(c))) node.shortForm += c;
    }
    node.longForm = Upper(current);
    node.optional = optional;
    nodes_.push_back(node);
    current.clear();
  };
  for (const char c : pattern) {
    if (c == '[') {
      finish();
      optional = true;
    } else if (c == ']') {
      finish();
      optional = false;
    } else if (c == ':') {
      finish();
    } else {
      current += c;
    }
  }
  finish();
}

// Tries to spend a written node on the current pattern node first; if that or the remainder fails,
// an optional pattern node is passed over instead. Both lists must end together: "INIT" fits
// "INITiate[:IMMediate]" because IMMediate is skipped, while "INIT:FOO" leaves a node over and
// fails. The pattern index grows with each call, which bounds the recursion.
bool HeaderPattern::MatchFrom(std::size_t pattern, const std::vector<std::string>& nodes,
                              std::size_t node) const {
  if (pattern == nodes_.size()) return node == nodes.size();
  const Node& p = nodes_[pattern];
  if (node < nodes.size()) {
    const std::string written = Upper(nodes[node]);
    if ((written == p.shortForm || written == p.longForm) &&
        MatchFrom(pattern + 1, nodes, node + 1)) {
      return true;
    }
  }
  return p.optional && MatchFrom(pattern + 1, nodes, node);
}

// The '*' is not compared: the pattern "*IDN" holds just the node IDN and would match a plain
// "IDN" too, so a caller has to compare Common() with the unit's own flag.
bool HeaderPattern::Matches(const std::vector<std::string>& nodes) const {
  return MatchFrom(0, nodes, 0);
}

}  // namespace scpi
