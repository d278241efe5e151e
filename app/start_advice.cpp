/*
 * Builds the Polish advice texts by joining a reason to one shared closing part. It only assembles
 * strings: the caller gathers the facts beforehand.
 */
#include "app/start_advice.h"

namespace app {
namespace {

// Starts with its own blank line, so the texts put before it end without a newline.
constexpr char kWaysOn[] =
    "\n\nCo dalej:\n"
    "  - z karta: uruchom w terminalu 'sudo oscyloskop-setup', wyloguj sie i zaloguj\n"
    "    ponownie, potem uruchom Oscyloskop jeszcze raz;\n"
    "  - bez karty: uruchom w terminalu 'oscyloskop --simulate' (karta symulowana).";

}  // namespace

std::string NoAddressAdvice(const StartFacts& facts) {
  std::string why;
  // The order decides which cause is named. An unwritable folder comes first, because a bar.txt
  // found there may be left from an earlier run and would otherwise be blamed.
  if (!facts.folderWritable) {
    why = "Program nie moze pisac w folderze roboczym\n  " + facts.folder +
          "\nwiec program kartolok nie mogl zapisac w nim adresu karty (plik bar.txt).";
  } else if (facts.barFileExists) {
    why = "Plik bar.txt w folderze\n  " + facts.folder + "\nnie zawiera adresu karty.";
  } else if (!facts.cardIdsConfigured) {
    why =
        "Nie zapisano jeszcze identyfikatora karty: polecenie 'sudo oscyloskop-setup' nie bylo\n"
        "jeszcze uruchomione, wiec program kartolok nie wie, jakiej karty szukac.";
  } else {
    // Reached when the folder is writable, bar.txt is absent and an identifier is configured,
    // which leaves the card itself as the cause.
    why =
        "Program kartolok nie znalazl karty o zapisanym identyfikatorze: karty nie ma w\n"
        "komputerze, jest w innym gniezdzie albo zajmuje ja inny sterownik.";
  }
  return "Brak adresu karty.\n\n" + why + kWaysOn;
}

std::string NoFolderAdvice(const std::string& problem) {
  return "Program nie moze pracowac w swoim folderze Oscyloskop w katalogu domowym:\n  " + problem +
         kWaysOn;
}

}  // namespace app
