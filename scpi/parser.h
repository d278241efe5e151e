// A line of SCPI as IEEE 488.2 instruments read it: program message units separated by ';',
// each a header (short or long form, any case, ':'-separated nodes, '*' for the common
// commands, '?' for a query) and its parameters separated by ','.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/error_queue.h"

namespace scpi {

// One parameter as written: a number with an optional suffix ("1e6", "500 kHz"), a keyword
// ("CHAN1", "ON"), a quoted string or a block.
struct Parameter {
  enum class Kind { Number, Keyword, String };
  Kind kind = Kind::Keyword;
  std::string text;    // the keyword, the string's contents, the number as written
  double number = 0;   // Number: its value, without the suffix's multiplier
  std::string suffix;  // Number: its unit suffix in upper case ("KHZ"), or empty
};

struct Unit {
  bool common = false;             // "*IDN?"
  bool query = false;              // ends in '?'
  bool absolute = false;           // starts with ':'
  std::vector<std::string> nodes;  // the header's mnemonics, as written, without ':' and '?'
  std::vector<Parameter> parameters;
};

// The units of a line (no LF; a CR at its end already removed). A unit that cannot be read
// ends the list with the error of its fault; the units before it stand.
struct ParsedLine {
  std::vector<Unit> units;
  std::optional<Error> fault;  // -101 invalid character, -102 syntax error, -104, -131
};
ParsedLine ParseLine(std::string_view line);

// A header pattern as instruments document it: "INITiate[:IMMediate]", the upper-case letters
// the short form, optional nodes in brackets; "*IDN" for a common command.
class HeaderPattern {
 public:
  explicit HeaderPattern(std::string_view pattern);
  // Whether `nodes` (as written, any case) name this header.
  bool Matches(const std::vector<std::string>& nodes) const;
  bool Common() const { return common_; }

 private:
  struct Node {
    std::string shortForm, longForm;  // both upper case
    bool optional = false;
  };
  bool MatchFrom(std::size_t pattern, const std::vector<std::string>& nodes,
                 std::size_t node) const;
  std::vector<Node> nodes_;
  bool common_ = false;
};

// Whether `written` is `mnemonic`'s short or long form ("SRAT", "sratE" for "SRATe"); any case.
bool MnemonicMatches(std::string_view mnemonic, std::string_view written);

}  // namespace scpi
