// oscyloskop-server's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/acquisition_session.h"

namespace server {

struct ServerOptions {
  std::uint16_t port = 5025;
  std::string listen = "127.0.0.1";
  bool listenGiven = false;  // --listen: anyone reaching that address drives the card
  bool announce = false;     // --announce: _scpi-raw._tcp through Avahi
  session::Source source;    // --simulate, --replay, --channels, --from
  bool help = false;
  bool version = false;
};

struct ParsedServer {
  std::optional<ServerOptions> options;
  std::string error;
};

ParsedServer ParseServerOptions(const std::vector<std::string>& arguments);
std::string ServerUsage();

}  // namespace server
