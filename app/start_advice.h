// What the operator is told, in the window, when a start from the desktop menu finds no card
// address: why, and the two ways on. A plain start from a folder shows only the start-up's own
// boxes; the menu start has no terminal where the card finder's hints could be read.
#pragma once

#include <optional>
#include <string>

namespace app {

inline constexpr char kAdviceTitle[] = "Oscyloskop - brak adresu karty";

// What is known once the card finder has run in the working folder.
struct StartFacts {
  std::string folder;              // the working folder
  bool folderWritable = true;      // the finder could write bar.txt there
  bool barFileExists = false;      // bar.txt is there now
  bool cardIdsConfigured = false;  // the finder knows which card to look for
};

// The advice for a start whose card address could not be read; in Polish.
std::string NoAddressAdvice(const StartFacts& facts);

// The advice when the working folder cannot be made or entered (`problem` says what failed).
std::string NoFolderAdvice(const std::string& problem);

}  // namespace app
