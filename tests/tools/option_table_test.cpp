// The command-line reader every program shares: values given both ways, switches, values only
// after "=", operands, and each refusal's words.
#include "command_line/option_table.h"

#include <gtest/gtest.h>

namespace {

using command_line::Option;
using command_line::Takes;

// Runs Parse and Help on one small table of options and checks what comes back. Table gives each
// option a callback that appends to the caller's Seen, so a test can compare what was applied and
// in what order, along with the operands and the complaint, which is empty on success. The
// callbacks keep a reference to that Seen, so it must outlive the table.
struct Seen {
  std::vector<std::string> applied;  // "name=value" in order
};

std::vector<Option> Table(Seen& seen) {
  // name is copied into the returned callback because record's own parameter is gone by the time
  // Parse calls it.
  const auto record = [&seen](const std::string& name) {
    return [&seen, name](const std::string& value) {
      // Both returns must be std::string for the lambda's return type to be deduced, hence
      // std::string() for success and not "".
      if (value == "bad") return "bad value for " + name;
      seen.applied.push_back(name + "=" + value);
      return std::string();
    };
  };
  return {{"--rate", Takes::Value, "TEXT", "the rate\nin two lines", record("--rate")},
          {"--x100", Takes::Nothing, "", "a switch", record("--x100")},
          {"--simulate", Takes::InlineValue, "BASE", "inline only", record("--simulate"), "a value",
           [&seen] {
             seen.applied.push_back("--simulate bare");
             return std::string();
           }},
          {"--replay", Takes::Value, "FILE", "a file", record("--replay"), "a file"}};
}

TEST(OptionTableTest, ReadsEachKindOfOption) {
  Seen seen;
  std::vector<std::string> operands;
  EXPECT_EQ(command_line::Parse({"--rate", "50MHz", "in.sr", "--rate=1kHz", "--x100", "--simulate",
                                 "--simulate=0x300", "-", "out.csv"},
                                Table(seen), &operands),
            "");
  EXPECT_EQ(seen.applied, (std::vector<std::string>{"--rate=50MHz", "--rate=1kHz", "--x100=",
                                                    "--simulate bare", "--simulate=0x300"}));
  EXPECT_EQ(operands, (std::vector<std::string>{"in.sr", "-", "out.csv"}));
}

TEST(OptionTableTest, RefusesInTheSameWordsEverywhere) {
  for (const auto& [arguments, complaint] : {std::pair<std::vector<std::string>, std::string>{
                                                 {"--bogus", "5"}, "unknown option: '--bogus'"},
                                             {{"--bogus=5"}, "unknown option: '--bogus'"},
                                             {{"--rate"}, "--rate needs a value"},
                                             {{"--replay"}, "--replay needs a file"},
                                             {{"--x100=1"}, "--x100 takes no value"},
                                             {{"--rate", "bad"}, "bad value for --rate"},
                                             {{"extra"}, "unknown argument: 'extra'"}}) {
    Seen seen;
    // No operand list is passed here, which is what makes "extra" a complaint and not an operand.
    EXPECT_EQ(command_line::Parse(arguments, Table(seen)), complaint);
  }
}

TEST(OptionTableTest, HelpListsEveryOptionAtItsColumn) {
  Seen seen;
  // Text starts at column 16: "  --replay FILE" is 15 wide and just fits, while "
  // --simulate[=BASE]" is 19, so its text moves to the next line.
  EXPECT_EQ(command_line::Help(Table(seen), 16),
            "  --rate TEXT   the rate\n"
            "                in two lines\n"
            "  --x100        a switch\n"
            "  --simulate[=BASE]\n"
            "                inline only\n"
            "  --replay FILE a file\n");
}

}  // namespace
