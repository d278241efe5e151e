// The program's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "card/ports.h"
#include "formats/file_record.h"

namespace app {

struct Options {
  bool help = false;
  bool version = false;
  bool homeFolder = false;                  // --home-folder: work in ~/Oscyloskop
  std::optional<card::Port> simulatedBase;  // --simulate[=BASE]: the simulated card
  std::optional<std::string> replayFile;    // --replay FILE: a saved record at its inputs
  formats::ReadOptions replayPart;          // --channels A,B and --from N: what of it to play
};

struct ParsedOptions {
  std::optional<Options> options;  // nothing when the command line is wrong
  std::string error;
};

// Accepts --simulate, --simulate=BASE (BASE as in bar.txt: 768, $300, 0x300), --replay FILE
// (or --replay=FILE; the simulated card, at $0300 unless --simulate=BASE says otherwise),
// --channels NAME[,NAME] and --from SAMPLE (what of the replay file to play), --home-folder,
// --version and --help.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The folder --home-folder works in: Oscyloskop in the user's home.
inline constexpr char kHomeFolderName[] = "Oscyloskop";

// Makes <home>/Oscyloskop the current directory, creating it when missing. Returns the reason
// when that fails (no home given, the folder cannot be made or entered).
std::optional<std::string> EnterHomeFolder(const char* home);

// The --help text, its options from the same table the command line is read with.
std::string Usage();

}  // namespace app
