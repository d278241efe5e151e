// Command lines read from a table of options: each option's name, whether it takes a value,
// its help text and what it does with the value. One reader for every program, so that they
// all take "--name VALUE" and "--name=VALUE" alike and say the same things when they refuse.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

enum class Takes {
  Nothing,      // a switch: "--x100"; "--x100=1" is refused
  Value,        // "--rate 50MHz" or "--rate=50MHz"
  InlineValue,  // a value only after "=": "--simulate" or "--simulate=0x300"
};

struct Option {
  std::string name;  // "--rate"
  Takes takes = Takes::Nothing;
  std::string valueName;  // in the help: "TEXT"; with InlineValue shown as [=TEXT]
  std::string help;       // lines joined by "\n"
  // Takes the value (empty for a switch) and
  // returns "" or why the value will not do, the whole message.
  std::function<std::string(const std::string& value)> apply;
  std::string needs = "a value";  // "--replay needs a file"
  // An InlineValue option given without "=": what it does then (`apply` gets an empty value
  // when this is not set).
  std::function<std::string()> bare{};
};

// Applies the options in order. Arguments that are not options go to `operands`; without
// operands they are refused ("unknown argument: 'x'"). Returns "" or the first complaint:
// "unknown option: '--x'", "--rate needs a value", "--x100 takes no value", or the option's own.
std::string Parse(const std::vector<std::string>& arguments, const std::vector<Option>& table,
                  std::vector<std::string>* operands = nullptr);

// How an option refuses a value: "bad value 'V' for --x: give ALLOWED".
std::string BadValue(const std::string& option, const std::string& value,
                     const std::string& allowed);

// The options' help: "  --rate TEXT         ..." with the texts starting at `column`.
std::string Help(const std::vector<Option>& table, std::size_t column);

}  // namespace command_line
