/*
 * Reads arguments against a table of options and prints that table as help. Parse splits each
 * argument at its first "=", finds the option by name and hands the value to its callback. An
 * empty string means success throughout, so the first non-empty one ends the run; options applied
 * before it stay applied.
 */
#include "command_line/option_table.h"

namespace command_line {

std::string BadValue(const std::string& option, const std::string& value,
                     const std::string& allowed) {
  return "bad value '" + value + "' for " + option + ": give " + allowed;
}

std::string Parse(const std::vector<std::string>& arguments, const std::vector<Option>& table,
                  std::vector<std::string>* operands) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A bare "--" and single-dash words such as "-x" count as operands.
    if (argument.rfind("--", 0) != 0 || argument.size() == 2) {
      if (!operands) return "unknown argument: '" + argument + "'";
      operands->push_back(argument);
      continue;
    }
    const auto equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const Option* option = nullptr;
    for (const Option& candidate : table) {
      // No early exit: of two entries with one name, the later wins.
      if (candidate.name == name) option = &candidate;
    }
    if (!option) return "unknown option: '" + name + "'";
    std::string value;
    if (equals != std::string::npos) {
      if (option->takes == Takes::Nothing) return name + " takes no value";
      value = argument.substr(equals + 1);
    } else if (option->takes == Takes::Value) {
      if (i + 1 >= arguments.size()) return name + " needs " + option->needs;
      // The next argument is taken whatever it looks like: "--rate --x100" gives the value
      // "--x100".
      value = arguments[++i];
    } else if (option->takes == Takes::InlineValue && option->bare) {
      if (std::string complaint = option->bare(); !complaint.empty()) return complaint;
      continue;
    }
    if (std::string complaint = option->apply(value); !complaint.empty()) return complaint;
  }
  return {};
}

std::string Help(const std::vector<Option>& table, std::size_t column) {
  std::string help;
  for (const Option& option : table) {
    std::string head = "  " + option.name;
    if (!option.valueName.empty()) {
      head += option.takes == Takes::InlineValue ? "[=" + option.valueName + "]"
                                                 : " " + option.valueName;
    }
    std::size_t start = 0;
    bool first = true;
    // With <=, an empty help text still prints its option's name.
    while (start <= option.help.size()) {
      const std::size_t end = std::min(option.help.find('\n', start), option.help.size());
      std::string line = first ? head : "";
      // At least one space must follow the name: with column 10, a 9-character head shares the
      // line and a 10-character one gets its own.
      if (line.size() + 1 > column) {
        help += line + "\n";
        line.clear();
      }
      line.resize(column, ' ');
      help += line + option.help.substr(start, end - start) + "\n";
      first = false;
      start = end + 1;
    }
  }
  return help;
}

}  // namespace command_line
