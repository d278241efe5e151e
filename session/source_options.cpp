/*
 * Builds the option table that fills a Source from the command line, then settles how the options
 * combine. The handlers capture the caller's Source by reference, so it must outlive the table.
 * Each returns an empty string on success or the reason for refusal, and stores a value only once
 * it has been accepted. CompleteSource has to run after the last option, because the options may
 * come in any order.
 */
#include "session/source_options.h"

#include "card/integer_text.h"
#include "card/simulated/simulated_card.h"

namespace session {

using command_line::BadValue;
using command_line::Option;
using command_line::Takes;

std::vector<Option> SourceOptions(Source& source, std::string replayHelp) {
  return {
      {"--simulate", Takes::InlineValue, "BASE", "the simulated card at $0300 (or BASE)",
       [&source](const std::string& value) {
         const auto base = card::ParsePortAddress(value);
         if (!base) {
           return BadValue("--simulate", value, "a port address such as $0300, 768 or 0x300");
         }
         source.simulatedBase = *base;
         return std::string();
       },
       "a value",
       [&source] {
         source.simulatedBase = card::SimulatedCard::kDefaultBase;
         return std::string();
       }},
      {"--replay", Takes::Value, "FILE", std::move(replayHelp),
       [&source](const std::string& value) {
         // CompleteSource tests only whether replayFile is set, so an empty name stored here would
         // count as a replay.
         if (value.empty()) return std::string("--replay needs a file");
         source.replayFile = value;
         return std::string();
       },
       "a file"},
      {"--channels", Takes::Value, "A[,B]",
       "the file's channels played as INP1 and INP2 (one: INP2 is 0);\nwithout it those named "
       "INP1 and INP2, else the first two",
       [&source](const std::string& value) {
         const auto names = formats::ChannelNamesOf(value);
         if (!names) {
           return BadValue("--channels", value, "one or two channel names, as NAME or NAME,NAME");
         }
         source.replayPart.channels = *names;
         return std::string();
       }},
      {"--from", Takes::Value, "N", "the file's sample to start at (0); 32768 at most are played",
       [&source](const std::string& value) {
         const auto from = formats::SampleNumberOf(value);
         if (!from) return BadValue("--from", value, "a sample number from 0");
         source.replayPart.from = *from;
         return std::string();
       }},
  };
}

std::string CompleteSource(Source& source) {
  // A start of 0 cannot be told from none given, so `--from 0` alone passes.
  if ((!source.replayPart.channels.empty() || source.replayPart.from > 0) && !source.replayFile) {
    return "--channels and --from choose what --replay plays: give --replay FILE";
  }
  // Fills in only an unset base: an address given with --simulate is kept.
  if (source.replayFile && !source.simulatedBase) {
    source.simulatedBase = card::SimulatedCard::kDefaultBase;
  }
  return "";
}

}  // namespace session
