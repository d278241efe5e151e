/*
 * Turns the command line into a ServerOptions or a single complaint text. One option table serves
 * both parsing and the help text, so an option added there shows up in both. Its handlers write
 * straight into the ServerOptions they were built on and answer with an empty string when the
 * value is accepted. Once the arguments are parsed, the signal source is completed and checked as
 * a whole, and only then are the options handed out.
 */
#include "tools/server/server_options.h"

#include <arpa/inet.h>

#include <charconv>

#include "command_line/option_table.h"
#include "session/source_options.h"

namespace server {
namespace {

using command_line::BadValue;
using command_line::Option;
using command_line::Takes;

// The handlers keep a reference to `o`, so it has to outlive the table; both callers hold it as a
// local for as long as the table is used.
std::vector<Option> Table(ServerOptions& o) {
  std::vector<Option> table{
      {"--port", Takes::Value, "N", "the TCP port (5025, the SCPI socket's)",
       [&o](const std::string& value) {
         unsigned port = 0;
         const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
         // from_chars stops at the first character that is no digit, so the `end` test is what
         // turns down "80x". The range is tested while the number is still unsigned: 70000 cast to
         // 16 bits would pass as port 4464.
         if (error != std::errc() || end != value.data() + value.size() || port == 0 ||
             port > 65535) {
           return BadValue("--port", value, "a port number from 1 to 65535");
         }
         o.port = static_cast<std::uint16_t>(port);
         return std::string();
       }},
      {"--listen", Takes::Value, "ADDR",
       "the address to listen on (127.0.0.1: this PC only); anyone who\nreaches ADDR can drive "
       "the card: raw SCPI has no authentication",
       [&o](const std::string& value) {
         // Sixteen bytes hold an IPv6 address, the larger of the two. The binary form is only a
         // check and is dropped; the text is what is kept. Host names are refused, since inet_pton
         // resolves nothing.
         unsigned char address[16];
         if (::inet_pton(AF_INET, value.c_str(), address) != 1 &&
             ::inet_pton(AF_INET6, value.c_str(), address) != 1) {
           return BadValue("--listen", value, "an IPv4 or IPv6 address such as 0.0.0.0 or ::1");
         }
         o.listen = value;
         // Tells an address that was typed from the default, even when both are 127.0.0.1.
         o.listenGiven = true;
         return std::string();
       }},
      {"--announce", Takes::Nothing, "",
       "publish the instrument as _scpi-raw._tcp through Avahi (when its\ndaemon runs)",
       [&o](const std::string&) {
         o.announce = true;
         return std::string();
       }},
  };
  for (Option& option : session::SourceOptions(
           o.source,
           "a saved record played through the simulated card from its first\nsample at every "
           "INIT, at the file's rate when the card has it")) {
    table.push_back(std::move(option));
  }
  table.insert(table.end(), {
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
                            });
  return table;
}

}  // namespace

std::string ServerUsage() {
  // Table needs an object for its handlers to refer to; nothing is read back from it here.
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
  // Waits until every argument is in, so the order of the source options on the line doesn't
  // matter here. It runs with --help or --version given too, so a clash wins over them.
  if (std::string clash = session::CompleteSource(options.source); !clash.empty()) {
    return {std::nullopt, clash};
  }
  return {options, ""};
}

}  // namespace server
