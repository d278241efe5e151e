// kartolok: finds the oscilloscope card on the PCI bus and writes its I/O base into bar.txt in
// the current directory; lists and probes the PCI functions that could be the card.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "card/child_process.h"
#include "card/hardware/raw_port_access.h"
#include "card/integer_text.h"
#include "card/simulated/simulated_card.h"
#include "command_line/option_table.h"
#include "tools/kartolok/card_finder.h"

#ifndef OSCYLOSKOP_VERSION
#define OSCYLOSKOP_VERSION "0"
#endif

namespace {

// A relative path, so it names the file in whatever directory the program is started from.
// WriteBase() and NoCardFound() share it, so the file removed is the file written.
constexpr char kBarFile[] = "bar.txt";

// Printed by main() when neither --id nor the configured files give an ID. That path returns
// before any search, which is why bar.txt stays untouched.
constexpr char kNoIdHint[] =
    "kartolok: no card ID known; bar.txt is left as it is.\n"
    "  Find the card with 'sudo kartolok --probe' and record its ID with\n"
    "  'sudo oscyloskop-setup', or give it here with --id VVVV:DDDD.\n";

enum class Mode { Find, List, Probe };

// What the command line asks for.
struct Request {
  // The IDs from --id. main() appends the configured ones before the search.
  std::vector<kartolok::CardId> ids;
  std::filesystem::path sysfsRoot = "/sys";
  // Empty means "search for the card". An optional rather than a zero port, so that not giving
  // --simulate stays distinct from any address given with it.
  std::optional<card::Port> simulatedBase;
  // --list and --probe both write this field, so when both are given the one handled last wins.
  Mode mode = Mode::Find;
  bool help = false, version = false;
};

// The handlers keep references into `r`, so the Request must outlive the returned table. Each
// handler returns an empty string when it accepts its value, else the complaint that main() shows
// with the usage text.
std::vector<command_line::Option> Options(Request& r) {
  using command_line::Takes;
  // Makes a handler that ignores its argument and stores a fixed value. The target is held by
  // reference, because it is a field of the Request; the value is copied, because this call's
  // parameter is gone when the handler runs.
  const auto set = [](auto& target, auto value) {
    return [&target, value](const std::string&) {
      target = value;
      return std::string();
    };
  };
  return {
      {"--id", Takes::Value, "VVVV:DDDD",
       "the card's PCI vendor and device ID in hexadecimal; may be repeated.\n"
       "IDs are also read from /etc/oscyloskop/kartolok.ids and from\n"
       "kartolok.ids beside this program, one per line ('#' starts a comment).",
       [&r](const std::string& value) {
         const auto id = card::ParseCardId(value);
         // Spelled as std::string because all returns of a lambda must deduce to one type.
         if (!id) return std::string("--id needs VVVV:DDDD");
         r.ids.push_back(*id);
         return std::string();
       },
       "VVVV:DDDD"},
      {"--sysfs", Takes::Value, "DIR",
       "read the PCI functions from DIR/bus/pci/devices (default /sys)",
       [&r](const std::string& value) {
         // An empty root would turn the path into the relative bus/pci/devices, below the current
         // directory.
         if (value.empty()) return std::string("--sysfs needs a folder");
         r.sysfsRoot = value;
         return std::string();
       },
       "a folder"},
      {"--simulate", Takes::InlineValue, "BASE",
       "write the simulated card's base (default $0300) instead of searching",
       [&r](const std::string& value) {
         const auto base = card::ParsePortAddress(value);
         if (!base) return "not a port address: " + value;
         r.simulatedBase = *base;
         return std::string();
       },
       "a value",
       [&r] {
         // Runs for --simulate without =BASE; the handler above takes the form with a value.
         r.simulatedBase = card::SimulatedCard::kDefaultBase;
         return std::string();
       }},
      {"--list", Takes::Nothing, "",
       "list every PCI function with an I/O BAR; those with 16 ports or more\n"
       "and no driver bound are candidates for the card",
       set(r.mode, Mode::List)},
      {"--probe", Takes::Nothing, "",
       "--list, and read each candidate's status byte (nothing is written):\n"
       "identity 9 marks the card. Needs root, or the card's port access",
       set(r.mode, Mode::Probe)},
      {"--version", Takes::Nothing, "", "show the version", set(r.version, true)},
      {"--help", Takes::Nothing, "", "show this text", set(r.help, true)},
  };
}

std::string UsageText() {
  // Options() needs a Request to bind its handlers to. This one lives until the text is built, and
  // its fields are not read.
  Request unused;
  return "Usage: kartolok [--id VVVV:DDDD]... [--sysfs DIR] [--simulate[=BASE]]\n"
         "       kartolok --list | --probe [--sysfs DIR]\n"
         "\n"
         "Finds the oscilloscope card among the PCI functions and writes the start of its I/O BAR\n"
         "into bar.txt in the current directory (\"$0300\" and CR LF).\n"
         "\n" +
         command_line::Help(Options(unused), 20) +
         "\n"
         "With several cards the first by PCI address is taken. With no card ID known, bar.txt is\n"
         "left as it is. When the search finds no card, a stale bar.txt is removed, so an old "
         "address\n"
         "never reaches another device. Errors are said as \"kartolok: FILE: reason\" where a "
         "file\n"
         "is concerned. Exit status: 0 found (or listed), 1 not found, no ID known or bar.txt not\n"
         "written, 2 wrong usage.\n";
}

int Usage(const std::string& why) {
  std::cerr << "kartolok: " << why << "\n" << UsageText();
  return 2;
}

// Reached only after a search with known IDs came back empty. The exit status is 1 whether or not
// the stale file could be removed.
int NoCardFound() {
  std::cerr << "kartolok: no card found\n";
  std::error_code error;
  // The overload with an error code does not throw, and a file that does not exist is no error to
  // it, so a first run without bar.txt stays quiet.
  std::filesystem::remove(kBarFile, error);
  if (error) {
    std::cerr << "kartolok: bar.txt: the stale file cannot be removed: " << error.message() << "\n";
  }
  return 1;
}

int WriteBase(card::Port base) {
  // A nonzero result is an error number: the branch prints its text and returns 1, while 0 falls
  // through to success.
  if (const int error = kartolok::WriteFileAtomically(kBarFile, kartolok::BarFileText(base))) {
    std::cerr << "kartolok: bar.txt: " << std::strerror(error) << "\n";
    return 1;
  }
  return 0;
}

int List(const std::filesystem::path& sysfsRoot, bool probe) {
  const auto raw = card::MakeX86PortAccess();
  bool unreadable = false;
  bool listed = false;
  for (const auto& function : card::ListPciFunctions(sysfsRoot)) {
    // Functions with memory BARs only are skipped and do not count as listed, so a PC with no I/O
    // BAR at all gets the message below.
    if (function.ioBars.empty()) continue;
    listed = true;
    // Stays empty without --probe and for functions that are not candidates; DescribeFunction()
    // then leaves out what a status byte said.
    std::optional<kartolok::Probe> read;
    if (probe && kartolok::IsCandidate(function)) {
      read = kartolok::ProbeStatus(function, *raw);
      // Once set it stays set, so several failed reads give one hint after the list instead of one
      // per function.
      unreadable = unreadable || !read->status;
    }
    std::cout << kartolok::DescribeFunction(function, read) << "\n";
  }
  // Only after the loop, since the probes in it need the port access.
  raw->DropPrivilege();
  if (!listed) {
    std::cerr << "kartolok: no PCI function with I/O ports in "
              << (sysfsRoot / "bus/pci/devices").string() << ": the card is not in this PC\n";
  }
  if (unreadable) {
    std::cerr << "kartolok: reading a status byte needs the card's port access: run "
                 "'sudo kartolok --probe'\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (const std::string complaint = command_line::Parse({argv + 1, argv + argc}, Options(request));
      !complaint.empty()) {
    return Usage(complaint);
  }
  if (request.help) {
    std::cout << UsageText();
    return 0;
  }
  if (request.version) {
    std::cout << "kartolok " << OSCYLOSKOP_VERSION << "\n";
    return 0;
  }
  // Binds by position: a field added to Request or moved within it must be added or moved here
  // too.
  auto& [ids, sysfsRoot, simulatedBase, mode, help, version] = request;

  // Tested before --simulate, so a listing combined with it writes no bar.txt.
  if (mode != Mode::Find) return List(sysfsRoot, mode == Mode::Probe);
  // Returns before any ID is read, so simulating needs neither an ID nor a card.
  if (simulatedBase) return WriteBase(*simulatedBase);

  const auto configured = card::ReadConfiguredIds(card::ProgramFolder(), std::cerr, "kartolok: ");
  ids.insert(ids.end(), configured.begin(), configured.end());
  // Must come before the search: an empty ID list would find nothing, and NoCardFound() would then
  // remove a bar.txt that may be right.
  if (ids.empty()) {
    std::cerr << kNoIdHint;
    return 1;
  }

  const auto cards = kartolok::FindCards(sysfsRoot, ids, std::cerr);
  if (cards.empty()) return NoCardFound();
  // Starts at 1 because the first card, the lowest PCI address, is the one written below.
  for (std::size_t i = 1; i < cards.size(); ++i) {
    std::cerr << "kartolok: another card at " << cards[i].function.address << " is not used\n";
  }
  return WriteBase(cards.front().base);
}
