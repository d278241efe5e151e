/*
 * Reads the command line through one table of options that also produces the help text, so the two
 * stay in step. Each entry's handler writes into an Options object and returns a complaint, or an
 * empty string when the value is accepted. ParseOptions then applies the rules that span several
 * options, while EnterHomeFolder separately makes and enters the working folder.
 */
#include "app/options.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "card/integer_text.h"
#include "card/simulated/simulated_card.h"
#include "command_line/option_table.h"

namespace app {

namespace {

using command_line::Option;
using command_line::Takes;

// The handlers hold references into `o`, so that object must outlive the returned table.
std::vector<Option> Table(Options& o) {
  // The inner lambda's reference binds to the field itself, so it stays valid after `set` has
  // returned.
  const auto set = [](bool& target) {
    return [&target](const std::string&) {
      target = true;
      return std::string();
    };
  };
  return {
      {"--simulate", Takes::InlineValue, "BASE",
       "use the simulated card instead of the hardware, answering at BASE\n(default $0300; "
       "written as 768, $300 or 0x300)",
       [&o](const std::string& value) {
         const auto base = card::ParsePortAddress(value);
         if (!base) return "not a port address for --simulate: '" + value + "'";
         o.simulatedBase = *base;
         return std::string();
       },
       "a value",
       [&o] {
         // Used for a bare --simulate, with no =BASE.
         o.simulatedBase = card::SimulatedCard::kDefaultBase;
         return std::string();
       }},
      {"--replay", Takes::Value, "FILE",
       "play the record saved in FILE through the simulated card: its INP1\nand INP2 at the "
       "card's inputs; FILE is a results file (.txt or any\nother name), a sigrok session (.sr), "
       "CSV (.csv) or WAV (.wav); at\nthe file's sample rate when the card has it",
       [&o](const std::string& value) {
         // Wrapped in std::string because the lambda's return type is deduced and must be the same
         // in all its returns; a bare literal would not compile beside them.
         if (value.empty()) return std::string("--replay needs a file");
         o.replayFile = value;
         return std::string();
       },
       "a file"},
      {"--channels", Takes::Value, "A[,B]",
       "the file's channels to play as INP1 and INP2 (one: INP2 is 0);\nwithout it those named "
       "INP1 and INP2, else the first two",
       [&o](const std::string& value) {
         const auto names = formats::ChannelNamesOf(value);
         if (!names) return "--channels takes one or two names, not '" + value + "'";
         o.replayPart.channels = *names;
         return std::string();
       },
       "one or two channel names"},
      {"--from", Takes::Value, "N", "the file's sample to start at (0); 32768 at most are played",
       [&o](const std::string& value) {
         const auto from = formats::SampleNumberOf(value);
         if (!from) return "--from takes a sample number, not '" + value + "'";
         o.replayPart.from = *from;
         return std::string();
       },
       "a sample number"},
      {"--home-folder", Takes::Nothing, "",
       "work in the folder Oscyloskop in your home (made when missing), where\nbar.txt and the "
       "results files then are; the desktop menu's entry\nstarts the program so",
       set(o.homeFolder)},
      {"--version", Takes::Nothing, "", "show the version", set(o.version)},
      {"--help", Takes::Nothing, "", "show this text", set(o.help)},
  };
}

}  // namespace

std::string Usage() {
  // The table needs an object for its handlers to refer to, though only its texts are wanted here.
  Options unused;
  return "Usage: oscyloskop [--simulate[=BASE]] [--replay FILE [--channels A[,B]] [--from N]]\n"
         "                  [--home-folder]\n"
         "\n"
         "The operator program of the two-channel oscilloscope card. It starts the card finder\n"
         "kartolok, reads the card's base address from bar.txt in the current directory and "
         "drives\n"
         "the card through its I/O ports.\n"
         "\n" +
         command_line::Help(Table(unused), 21);
}

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  std::vector<std::string> operands;
  // On a complaint the options may be partly filled in, so they are dropped and only the text is
  // returned.
  if (const std::string complaint = command_line::Parse(arguments, Table(options), &operands);
      !complaint.empty()) {
    return {std::nullopt, complaint};
  }
  // Plain operands are not accepted; the first one is named in the message.
  if (!operands.empty()) return {std::nullopt, "unknown option: '" + operands.front() + "'"};
  // An explicit --from 0 equals the default and cannot be told from leaving it out, so it passes
  // without --replay.
  if ((!options.replayPart.channels.empty() || options.replayPart.from > 0) &&
      !options.replayFile) {
    return {std::nullopt, "--channels and --from choose what --replay plays: give --replay FILE"};
  }
  // Done after the whole line is parsed, so --simulate=BASE keeps its base whether it stands
  // before or after --replay.
  if (options.replayFile && !options.simulatedBase) {
    options.simulatedBase = card::SimulatedCard::kDefaultBase;
  }
  return {options, ""};
}

std::optional<std::string> EnterHomeFolder(const char* home) {
  // The null test must come first, as getenv returns null for an unset variable. An empty HOME is
  // refused too, since the folder would then be made relative to the current directory.
  if (home == nullptr || *home == '\0') return "no home folder: HOME is not set";
  const std::filesystem::path folder = std::filesystem::path(home) / kHomeFolderName;
  std::error_code error;
  // A folder that already exists is not an error here, so later starts pass through.
  std::filesystem::create_directories(folder, error);
  // Entered only if the first step worked, so `error` still holds the cause of the earlier failure
  // for the message.
  if (!error) std::filesystem::current_path(folder, error);
  if (error) return "cannot work in " + folder.string() + ": " + error.message();
  return std::nullopt;
}

}  // namespace app
