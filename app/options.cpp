#include "app/options.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "card/integer_text.h"
#include "card/simulated/simulated_card.h"

namespace app {

const char kUsage[] =
    "Usage: oscyloskop [--simulate[=BASE]] [--replay FILE [--channels A[,B]] [--from N]]\n"
    "                  [--home-folder]\n"
    "\n"
    "The operator program of the two-channel oscilloscope card. It starts the card finder\n"
    "kartolok, reads the card's base address from bar.txt in the current directory and drives\n"
    "the card through its I/O ports.\n"
    "\n"
    "  --simulate[=BASE]  use the simulated card instead of the hardware, answering at BASE\n"
    "                     (default $0300; written as 768, $300 or 0x300)\n"
    "  --replay FILE      play the record saved in FILE through the simulated card: its INP1\n"
    "                     and INP2 at the card's inputs; FILE is a results file (.txt or any\n"
    "                     other name), a sigrok session (.sr), CSV (.csv) or WAV (.wav); at\n"
    "                     the file's sample rate when the card has it\n"
    "  --channels A[,B]   the file's channels to play as INP1 and INP2 (one: INP2 is 0);\n"
    "                     without it those named INP1 and INP2, else the first two\n"
    "  --from N           the file's sample to start at (0); 32768 at most are played\n"
    "  --home-folder      work in the folder Oscyloskop in your home (made when missing), where\n"
    "                     bar.txt and the results files then are; the desktop menu's entry\n"
    "                     starts the program so\n"
    "  --version          show the version\n"
    "  --help             show this text\n";

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (auto it = arguments.begin(); it != arguments.end(); ++it) {
    const std::string& argument = *it;
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--home-folder") {
      options.homeFolder = true;
    } else if (argument == "--simulate") {
      options.simulatedBase = card::SimulatedCard::kDefaultBase;
    } else if (argument.rfind("--simulate=", 0) == 0) {
      const std::string text = argument.substr(11);
      const auto base = card::ParsePortAddress(text);
      if (!base) return {std::nullopt, "not a port address for --simulate: '" + text + "'"};
      options.simulatedBase = *base;
    } else if (argument == "--replay" || argument.rfind("--replay=", 0) == 0) {
      if (argument == "--replay" && std::next(it) == arguments.end()) {
        return {std::nullopt, "--replay needs a file"};
      }
      options.replayFile = argument == "--replay" ? *++it : argument.substr(9);
      if (options.replayFile->empty()) return {std::nullopt, "--replay needs a file"};
    } else if (argument == "--channels" || argument.rfind("--channels=", 0) == 0) {
      if (argument == "--channels" && std::next(it) == arguments.end()) {
        return {std::nullopt, "--channels needs one or two channel names"};
      }
      const std::string text = argument == "--channels" ? *++it : argument.substr(11);
      const auto names = formats::ChannelNamesOf(text);
      if (!names) return {std::nullopt, "--channels takes one or two names, not '" + text + "'"};
      options.replayPart.channels = *names;
    } else if (argument == "--from" || argument.rfind("--from=", 0) == 0) {
      if (argument == "--from" && std::next(it) == arguments.end()) {
        return {std::nullopt, "--from needs a sample number"};
      }
      const std::string text = argument == "--from" ? *++it : argument.substr(7);
      const auto from = formats::SampleNumberOf(text);
      if (!from) return {std::nullopt, "--from takes a sample number, not '" + text + "'"};
      options.replayPart.from = *from;
    } else {
      return {std::nullopt, "unknown option: '" + argument + "'"};
    }
  }
  if ((!options.replayPart.channels.empty() || options.replayPart.from > 0) &&
      !options.replayFile) {
    return {std::nullopt, "--channels and --from choose what --replay plays: give --replay FILE"};
  }
  if (options.replayFile && !options.simulatedBase) {
    options.simulatedBase = card::SimulatedCard::kDefaultBase;
  }
  return {options, ""};
}

std::optional<std::string> EnterHomeFolder(const char* home) {
  if (home == nullptr || *home == '\0') return "no home folder: HOME is not set";
  const std::filesystem::path folder = std::filesystem::path(home) / kHomeFolderName;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) std::filesystem::current_path(folder, error);
  if (error) return "cannot work in " + folder.string() + ": " + error.message();
  return std::nullopt;
}

}  // namespace app
