// The command-line options of the tools that take records without the window: which card
// (--simulate[=BASE]) and what a replay plays (--replay FILE, --channels A[,B], --from N).
#pragma once

#include <string>
#include <vector>

#include "command_line/option_table.h"
#include "session/acquisition_session.h"

namespace session {

// The options, in that order, filling `source`; `replayHelp` is the tool's help for --replay
// (when it plays the file).
std::vector<command_line::Option> SourceOptions(Source& source, std::string replayHelp);

// Once the command line is read: "" or why the options do not go together (--channels or
// --from without --replay). A replay without --simulate plays through the simulated card at its
// default base.
std::string CompleteSource(Source& source);

}  // namespace session
