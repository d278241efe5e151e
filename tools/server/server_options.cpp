#include "tools/server/server_options.h"

#include <arpa/inet.h>

#include <charconv>

#include "card/integer_text.h"
#include "card/simulated/simulated_card.h"
#include "command_line/option_table.h"

namespace server {
namespace {

using command_line::Option;
using command_line::Takes;

std::string Bad(const std::string& option, const std::string& value, const std::string& allowed) {
  return "bad value '" + value + "' for " + option + ": give " + allowed;
}

std::vector<Option> Table(ServerOptions& o) {
  return {
      {"--port", Takes::Value, "N", "the TCP port (5025, the SCPI socket's)",
       [&o](const std::string& value) {
         unsigned port = 0;
         const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
         if (error != std::errc() || end != value.data() + value.size() || port == 0 ||
             port > 65535) {
           return Bad("--port", value, "a port number from 1 to 65535");
         }
         o.port = static_cast<std::uint16_t>(port);
         return std::string();
       }},
      {"--listen", Takes::Value, "ADDR",
       "the address to listen on (127.0.0.1: this PC only); anyone who\nreaches ADDR can drive "
       "the card: raw SCPI has no authentication",
       [&o](const std::string& value) {
         unsigned char address[16];
         if (::inet_pton(AF_INET, value.c_str(), address) != 1 &&
             ::inet_pton(AF_INET6, value.c_str(), address) != 1) {
           return Bad("--listen", value, "an IPv4 or IPv6 address such as 0.0.0.0 or ::1");
         }
         o.listen = value;
         o.listenGiven = true;
         return std::string();
       }},
      {"--announce", Takes::Nothing, "",
       "publish the instrument as _scpi-raw._tcp through Avahi (when its\ndaemon runs)",
       [&o](const std::string&) {
         o.announce = true;
         return std::string();
       }},
      {"--simulate", Takes::InlineValue, "BASE", "the simulated card at $0300 (or BASE)",
       [&o](const std::string& value) {
         const auto base = card::ParsePortAddress(value);
         if (!base) return Bad("--simulate", value, "a port address such as $0300, 768 or 0x300");
         o.simulatedBase = *base;
         return std::string();
       },
       "a value",
       [&o] {
         o.simulatedBase = card::SimulatedCard::kDefaultBase;
         return std::string();
       }},
      {"--replay", Takes::Value, "FILE",
       "a saved record played through the simulated card from its first\nsample at every INIT, "
       "at the file's rate when the card has it",
       [&o](const std::string& value) {
         if (value.empty()) return std::string("--replay needs a file");
         o.replayFile = value;
         return std::string();
       }},
      {"--channels", Takes::Value, "A[,B]",
       "the file's channels played as INP1 and INP2 (one: INP2 is 0)",
       [&o](const std::string& value) {
         const auto names = formats::ChannelNamesOf(value);
         if (!names) {
           return Bad("--channels", value, "one or two channel names, as NAME or NAME,NAME");
         }
         o.replayPart.channels = *names;
         return std::string();
       }},
      {"--from", Takes::Value, "N", "the file's sample to start at (0); 32768 at most are played",
       [&o](const std::string& value) {
         const auto from = formats::SampleNumberOf(value);
         if (!from) return Bad("--from", value, "a sample number from 0");
         o.replayPart.from = *from;
         return std::string();
       }},
      {"--version", Takes::Nothing, "", "show the version",
       [&o](const std::string&) {
         o.version = true;
         return std::string();
       }},
      {"--help", Takes::Nothing, "", "show this text",
       [&o](const std::string&) {
         o.help = true;
         return std::string();
       }},
  };
}

}  // namespace

std::string ServerUsage() {
  ServerOptions unused;
  return "Usage: oscyloskop-server [--port N] [--listen ADDR] [--announce]\n"
         "                         [--simulate[=BASE]] [--replay FILE [--channels A[,B]] "
         "[--from N]]\n"
         "\n"
         "Serves the oscilloscope card as an SCPI instrument over raw TCP (LF-terminated\n"
         "commands, IEEE 488.2 blocks), one controlling client at a time; see\n"
         "man oscyloskop-server for the commands.\n"
         "\n" +
         command_line::Help(Table(unused), 22) +
         "\n"
         "SIGTERM or Ctrl+C ends it (exit status 0, the card left idle). Exit status 1: no card, "
         "the\n"
         "replay file or the socket failed; 2: wrong usage or run as root.\n";
}

ParsedServer ParseServerOptions(const std::vector<std::string>& arguments) {
  ServerOptions options;
  const std::string complaint = command_line::Parse(arguments, Table(options));
  if (!complaint.empty()) return {std::nullopt, complaint};
  if ((!options.replayPart.channels.empty() || options.replayPart.from > 0) &&
      !options.replayFile) {
    return {std::nullopt, "--channels and --from choose what --replay plays: give --replay FILE"};
  }
  if (options.replayFile && !options.simulatedBase) {
    options.simulatedBase = card::SimulatedCard::kDefaultBase;
  }
  return {options, ""};
}

}  // namespace server
