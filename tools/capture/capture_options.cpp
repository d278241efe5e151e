/*
 * Turns the command line into CaptureOptions and writes the help text, both from the same option
 * tables. CardSettings, WhatToKeep and TheCard each build a table whose handlers write into one
 * Settings, so that Settings must outlive the tables. ParseCaptureOptions runs the joined tables
 * over the arguments, then checks the options that depend on one another, and only then folds the
 * plain settings into the card's control word. A handler answers with an empty string when it
 * accepts its value and with a complaint otherwise.
 */
#include "tools/capture/capture_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "card/control_word.h"
#include "command_line/option_table.h"
#include "session/source_options.h"

namespace capture_tool {

namespace {

// The whole text must be digits: from_chars takes no sign or leading space for an unsigned type,
// and the end check refuses leftovers such as "12a". A number too big for 64 bits also gives
// nullopt.
std::optional<std::uint64_t> Whole(const std::string& text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

namespace {

using command_line::Option;
using command_line::Takes;

// What the options set, before it becomes the control word.
struct Settings {
  // The handlers that need no translation write straight into o; the fields below wait for
  // ParseCaptureOptions to make bits of them.
  CaptureOptions o;
  // rate and length are the card's codes, not quantities: they index card::RateText and
  // card::LengthTable. The defaults are repeated by hand in the help texts, so change both
  // together.
  int rate = 7, length = 1, level = 127, source = 1;
  std::string trigger = "free", edge = "rising";
  bool range = true, x100 = false, showTrigger = false, ioOut = false;
};

using command_line::BadValue;

// A value among `allowed` (the help's words), stored in `target`.
Option OneOf(const std::string& name, const std::string& valueName, std::string help,
             std::vector<std::string> allowed, const std::string& allowedText,
             std::string& target) {
  // The handler outlives this call, so it copies the name and the allowed words but holds target
  // by reference. A refused value leaves target as it was.
  return {name, Takes::Value, valueName, std::move(help),
          [name, allowed, allowedText, &target](const std::string& value) {
            if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
              return BadValue(name, value, allowedText);
            }
            target = value;
            return std::string();
          }};
}

// Can only turn a setting on; giving the option twice changes nothing.
Option Switch(const std::string& name, std::string help, bool& target) {
  return {name, Takes::Nothing, "", std::move(help), [&target](const std::string&) {
            target = true;
            return std::string();
          }};
}

// The handlers keep a reference to s, so the table must not be used after s is gone.
std::vector<Option> CardSettings(Settings& s) {
  return {
      {"--rate", Takes::Value, "TEXT",
       "50MHz, 25MHz, 12,5MHz (or 12.5MHz), 5MHz, 1MHz, 500kHz, 50kHz or\n1kHz (1kHz)",
       [&s](const std::string& value) {
         // Noted apart from the code, because --rate 1kHz equals the default and could not
         // otherwise be told from no --rate at all; a replay takes its file's rate only in the
         // latter case.
         s.o.rateGiven = true;
         // The window's texts, with a decimal comma ("12,5MHz"), or with a point.
         std::string text = value;
         // "12.5MHz" becomes "12,5MHz", the spelling RateText is compared with. Only the copy
         // changes, so a complaint quotes what was typed.
         std::replace(text.begin(), text.end(), '.', ',');
         // The position of the matching text is itself the rate code, so the search covers codes 0
         // to 7.
         for (int code = 0; code < 8; ++code) {
           if (card::RateText(code) == text) {
             s.rate = code;
             return std::string();
           }
         }
         return BadValue("--rate", value,
                         "50MHz, 25MHz, 12,5MHz, 5MHz, 1MHz, 500kHz, 50kHz or 1kHz");
       }},
      {"--length", Takes::Value, "TEXT",
       "samples after the trigger: 256B, 512B, 28kB or 32kB (512B); 512,\n1024, 32768 and 32768 "
       "samples are kept",
       [&s](const std::string& value) {
         // As with the rate, the index of the matching label is the code kept. The comparison is
         // exact, so "512b" is refused.
         for (int code = 0; code < 4; ++code) {
           if (card::LengthTable(code).label11 == value) {
             s.length = code;
             return std::string();
           }
         }
         return BadValue("--length", value, "256B, 512B, 28kB or 32kB");
       }},
      OneOf("--trigger", "MODE", "free, level, external or both (free)",
            {"free", "level", "external", "both"}, "free, level, external or both", s.trigger),
      OneOf("--edge", "EDGE", "the trigger's edge: rising or falling (rising)",
            {"rising", "falling"}, "rising or falling", s.edge),
      {"--source", Takes::Value, "1|2", "the channel the level trigger watches (1)",
       [&s](const std::string& value) {
         if (value != "1" && value != "2") return BadValue("--source", value, "1 or 2");
         s.source = value == "1" ? 1 : 2;
         return std::string();
       }},
      {"--level", Takes::Value, "0..255",
       "the level trigger's position; the threshold is 16 x it (127)",
       [&s](const std::string& value) {
         const auto n = Whole(value);
         // Tested on the 64-bit value before it is narrowed to int, so a huge number cannot wrap
         // into the range. At the default 127 the threshold is 16 x 127 = 2032.
         if (!n || *n > 255) return BadValue("--level", value, "a whole number 0..255");
         s.level = static_cast<int>(*n);
         return std::string();
       }},
      {"--zakres", Takes::Value, "on|off", "\"zakres nap. wej.\" (on, as the card starts)",
       [&s](const std::string& value) {
         if (value != "on" && value != "off") return BadValue("--zakres", value, "on or off");
         s.range = value == "on";
         return std::string();
       }},
      Switch("--x100", "\"x100\"", s.x100),
      Switch("--pokaz-trigger", "\"pokaz trigger\"", s.showTrigger),
      Switch("--io-jako-wy", "\"I/O jako wy\"", s.ioOut),
  };
}

std::vector<Option> WhatToKeep(Settings& s) {
  return {
      {"--count", Takes::Value, "N", "stop after N records",
       [&s](const std::string& value) {
         const auto n = Whole(value);
         // Zero is refused because the capture loop runs while fewer than count records are taken,
         // and would end without one.
         if (!n || *n == 0)
           return BadValue("--count", value, "a whole number of records, 1 or more");
         s.o.count = *n;
         return std::string();
       }},
      {"--duration", Takes::Value, "SECONDS", "stop after this long",
       [&s](const std::string& value) {
         double seconds = 0;
         const auto [end, error] =
             std::from_chars(value.data(), value.data() + value.size(), seconds);
         // from_chars also reads "nan" and "inf". Written as !(seconds > 0), the test catches NaN,
         // for which any comparison is false; isfinite catches infinity.
         if (error != std::errc() || end != value.data() + value.size() || !(seconds > 0) ||
             !std::isfinite(seconds)) {
           return BadValue("--duration", value, "a number of seconds above 0");
         }
         s.o.duration = seconds;
         return std::string();
       }},
      {"--output", Takes::Value, "DIR",
       "the folder for the records, made when missing (the current one)",
       [&s](const std::string& value) {
         s.o.output = value;
         return std::string();
       }},
      {"--format", Takes::Value, "FORMAT",
       "sr (sigrok session, the default), csv, wav or txt (results file)",
       [&s](const std::string& value) {
         const auto format = formats::FormatNamed(value);
         if (!format) return BadValue("--format", value, "sr, csv, wav or txt");
         s.o.format = *format;
         return std::string();
       }},
      {"--measurements", Takes::Value, "FILE",
       "a CSV line of every record's measurements, after a header row",
       [&s](const std::string& value) {
         s.o.measurements = value;
         return std::string();
       }},
      {"--average", Takes::Value, "N",
       "keep one record for every N taken (2 to 256): their average, in its\nfractions of a "
       "count (not in txt); --count counts the records kept",
       [&s](const std::string& value) {
         const auto n = Whole(value);
         // An average of one record would be the record itself, so 2 is the least.
         if (!n || *n < 2 || *n > 256) {
           return BadValue("--average", value, "a whole number of records from 2 to 256");
         }
         s.o.average = static_cast<int>(*n);
         return std::string();
       }},
      {"--spectrum", Takes::Nothing, "",
       "the measurements gain each channel's fundamental (frequency, level)\nand THD, THD+N, "
       "SNR, SINAD, SFDR and ENOB (Blackman-Harris window)",
       [&s](const std::string&) {
         // Whether --measurements is given too is checked after parsing, since the options may
         // come in either order.
         s.o.spectrum = true;
         return std::string();
       }},
      {"--counts", Takes::Nothing, "",
       "values in converter counts; without it, in volts where the\nwindow's calibration "
       "(Kalibracja...) gives volts per count, as the\nwindow keeps them",
       [&s](const std::string&) {
         s.o.counts = true;
         return std::string();
       }},
  };
}

// The source options come from the session library and fill s.o.source; only the replay's help
// wording is supplied here.
std::vector<Option> TheCard(Settings& s) {
  std::vector<Option> table = session::SourceOptions(
      s.o.source,
      "a saved record played through the simulated card, at the file's\nrate when the card has "
      "it and --rate is not given");
  table.insert(table.end(), {
                                {"--version", Takes::Nothing, "", "show the version",
                                 [&s](const std::string&) {
                                   s.o.version = true;
                                   return std::string();
                                 }},
                                {"--help", Takes::Nothing, "", "show this text",
                                 [&s](const std::string&) {
                                   // Just a mark: main prints the text once parsing has succeeded,
                                   // before any card is opened.
                                   s.o.help = true;
                                   return std::string();
                                 }},
                            });
  return table;
}

// Appends the tables in the order given, copying the options; the copied handlers still write to
// the same Settings.
template <typename... Tables>
std::vector<Option> Joined(Tables... tables) {
  std::vector<Option> all;
  (all.insert(all.end(), tables.begin(), tables.end()), ...);
  return all;
}

// Shared by the three help sections so that they are laid out alike.
constexpr std::size_t kHelpColumn = 22;

}  // namespace

std::string CaptureUsage() {
  // The tables need a Settings to bind to. Only their help text is wanted here, so it may go when
  // the function returns.
  Settings unused;
  return "Usage: oscyloskop-capture [SETTINGS] [--count N] [--duration SECONDS] [--output DIR]\n"
         "                          [--format sr|csv|wav|txt] [--measurements FILE [--spectrum]]\n"
         "                          [--average N] [--counts]\n"
         "                          [--simulate[=BASE]] [--replay FILE [--channels A[,B]] "
         "[--from N]]\n"
         "\n"
         "Takes record after record from the oscilloscope card, as the window's loop does, and "
         "keeps\n"
         "each one in DIR as rekord-000001.sr, rekord-000002.sr, ... until N records, SECONDS or\n"
         "Ctrl+C (the record in hand is kept).\n"
         "\n"
         "Settings (the window's controls; the defaults are the window's):\n" +
         command_line::Help(CardSettings(unused), kHelpColumn) + "What to keep:\n" +
         command_line::Help(WhatToKeep(unused), kHelpColumn) + "The card:\n" +
         command_line::Help(TheCard(unused), kHelpColumn) +
         "\n"
         "Errors are said as \"oscyloskop-capture: FILE: reason\". Exit status: 0 done (also "
         "after\n"
         "Ctrl+C or SIGTERM), 1 the card, the replay file or a write failed (the files already\n"
         "written are complete), 2 wrong usage.\n";
}

// Gives either options with an empty error, or no options and the complaint to show.
ParsedCapture ParseCaptureOptions(const std::vector<std::string>& arguments) {
  Settings settings;
  const std::string complaint = command_line::Parse(
      arguments, Joined(CardSettings(settings), WhatToKeep(settings), TheCard(settings)));
  if (!complaint.empty()) return {std::nullopt, complaint};
  // An alias into settings, so it already holds what the handlers wrote.
  CaptureOptions& o = settings.o;
  // Runs after the whole command line is read, as the source options can appear in any order, and
  // before the word is built.
  if (std::string clash = session::CompleteSource(o.source); !clash.empty()) {
    return {std::nullopt, clash};
  }
  // Averaging gives values between counts, which the results text cannot hold.
  if (o.average && o.format == formats::Format::ResultsText) {
    return {std::nullopt,
            "--average keeps fractions of a count, which --format txt cannot: choose sr, csv or "
            "wav"};
  }
  if (o.spectrum && !o.measurements) {
    return {std::nullopt, "--spectrum adds to the measurements: give --measurements FILE"};
  }
  std::uint32_t konfig = card::StartKonfig(settings.level, settings.rate, settings.length);
  // The range bit is only cleared here, never set: StartKonfig has to supply it set for the
  // default "on" to hold.
  if (!settings.range) konfig &= ~static_cast<std::uint32_t>(card::kInputRange);
  // "both" turns on the two triggers; "free" matches neither test and leaves both off.
  const bool levelTrigger = settings.trigger == "level" || settings.trigger == "both";
  const bool externalTrigger = settings.trigger == "external" || settings.trigger == "both";
  const bool falling = settings.edge == "falling";
  konfig = card::WithBit(konfig, card::kLevelTrigger, levelTrigger);
  konfig = card::WithBit(konfig, card::kExternalTrigger, externalTrigger);
  // An edge bit is set only for a trigger in use. "--trigger both --edge falling" sets both
  // trigger bits and both edge bits, while "--trigger free --edge falling" sets none of the four.
  konfig = card::WithBit(konfig, card::kLevelEdge, levelTrigger && falling);
  konfig = card::WithBit(konfig, card::kExternalEdge, externalTrigger && falling);
  // Set from --source alone, even when the level trigger is off.
  konfig = card::WithBit(konfig, card::kTriggerFromChannel2, settings.source == 2);
  konfig = card::WithBit(konfig, card::kX100, settings.x100);
  konfig = card::WithBit(konfig, card::kShowTrigger, settings.showTrigger);
  konfig = card::WithBit(konfig, card::kIoAsOutput, settings.ioOut);
  o.konfig = konfig;
  // The index of the last sample, one less than the number kept: 512B keeps 1024 samples, so it is
  // 1023.
  o.lastIndex = card::LengthTable(settings.length).lastIndex;
  return {o, ""};
}

}  // namespace capture_tool
