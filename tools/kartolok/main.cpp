// kartolok: finds the oscilloscope card on the PCI bus and writes its I/O base into bar.txt in
// the current directory.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "card/integer_text.h"
#include "card/simulated/simulated_card.h"
#include "tools/kartolok/card_finder.h"

namespace {

constexpr char kBarFile[] = "bar.txt";
constexpr char kIdFileName[] = "kartolok.ids";

constexpr char kUsage[] =
    "Usage: kartolok [--id VVVV:DDDD]... [--sysfs DIR] [--simulate[=BASE]]\n"
    "\n"
    "Finds the oscilloscope card among the PCI functions and writes the start of its first\n"
    "I/O BAR into bar.txt in the current directory (\"$0300\" and CR LF).\n"
    "\n"
    "  --id VVVV:DDDD    the card's PCI vendor and device ID in hexadecimal; may be repeated.\n"
    "                    IDs are also read from kartolok.ids beside this program, one per line.\n"
    "  --sysfs DIR       read the PCI functions from DIR/bus/pci/devices (default /sys)\n"
    "  --simulate[=BASE] write the simulated card's base (default $0300) instead of searching\n"
    "  --help            show this text\n"
    "\n"
    "With several cards the first by PCI address is taken. When no card is found, a stale\n"
    "bar.txt is removed, so an old address never reaches another device. Exit status: 0 found,\n"
    "1 not found or bar.txt not written, 2 wrong usage.\n";

std::filesystem::path ProgramFolder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
}

int Fail(const std::string& why) {
  std::cerr << "kartolok: " << why << "\n";
  std::error_code error;
  std::filesystem::remove(kBarFile, error);
  return 1;
}

int WriteBase(card::Port base) {
  if (const int error = kartolok::WriteFileAtomically(kBarFile, kartolok::BarFileText(base))) {
    return Fail(std::string("cannot write bar.txt: ") + std::strerror(error));
  }
  return 0;
}

int Usage(const std::string& why) {
  std::cerr << "kartolok: " << why << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<kartolok::CardId> ids;
  std::filesystem::path sysfsRoot = "/sys";
  std::optional<card::Port> simulatedBase;

  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&](const std::string& option) -> std::optional<std::string> {
      if (argument.rfind(option + "=", 0) == 0) return argument.substr(option.size() + 1);
      if (argument == option && i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    if (argument == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (argument == "--simulate") {
      simulatedBase = card::SimulatedCard::kDefaultBase;
    } else if (argument.rfind("--simulate=", 0) == 0) {
      const auto base = card::ParseInteger(argument.substr(11));
      if (!base) return Usage("not an address: " + argument.substr(11));
      simulatedBase = static_cast<card::Port>(*base & 0xFFFF);
    } else if (argument == "--id" || argument.rfind("--id=", 0) == 0) {
      const auto text = value("--id");
      const auto id = text ? kartolok::ParseCardId(*text) : std::nullopt;
      if (!id) return Usage("--id needs VVVV:DDDD");
      ids.push_back(*id);
    } else if (argument == "--sysfs" || argument.rfind("--sysfs=", 0) == 0) {
      const auto text = value("--sysfs");
      if (!text) return Usage("--sysfs needs a folder");
      sysfsRoot = *text;
    } else {
      return Usage("unknown option: " + argument);
    }
  }

  if (simulatedBase) return WriteBase(*simulatedBase);

  const auto configured = kartolok::ReadIdFile(ProgramFolder() / kIdFileName, std::cerr);
  ids.insert(ids.end(), configured.begin(), configured.end());
  if (ids.empty()) {
    return Fail("no card ID known: give --id VVVV:DDDD or list it in " +
                (ProgramFolder() / kIdFileName).string());
  }

  const auto cards = kartolok::FindCards(sysfsRoot, ids, std::cerr);
  if (cards.empty()) return Fail("no card found");
  for (std::size_t i = 1; i < cards.size(); ++i) {
    std::cerr << "kartolok: another card at " << cards[i].function.address << " is not used\n";
  }
  return WriteBase(cards.front().base);
}
