#include "tools/capture/capture_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "card/control_word.h"
#include "card/integer_text.h"
#include "card/simulated/simulated_card.h"

namespace capture_tool {

const char kCaptureUsage[] =
    "Usage: oscyloskop-capture [SETTINGS] [--count N] [--duration SECONDS] [--output DIR]\n"
    "                          [--format sr|csv|wav|txt] [--measurements FILE] [--counts]\n"
    "                          [--simulate[=BASE]] [--replay FILE [--channels A[,B]] [--from N]]\n"
    "\n"
    "Takes record after record from the oscilloscope card, as the window's loop does, and keeps\n"
    "each one in DIR as rekord-000001.sr, rekord-000002.sr, ... until N records, SECONDS or\n"
    "Ctrl+C (the record in hand is kept).\n"
    "\n"
    "Settings (the window's controls; the defaults are the window's):\n"
    "  --rate TEXT         50MHz, 25MHz, 12,5MHz (or 12.5MHz), 5MHz, 1MHz, 500kHz, 50kHz or\n"
    "                      1kHz (1kHz)\n"
    "  --length TEXT       samples after the trigger: 256B, 512B, 28kB or 32kB (512B); 512,\n"
    "                      1024, 32768 and 32768 samples are kept\n"
    "  --trigger MODE      free, level, external or both (free)\n"
    "  --edge EDGE         the trigger's edge: rising or falling (rising)\n"
    "  --source 1|2        the channel the level trigger watches (1)\n"
    "  --level 0..255      the level trigger's position; the threshold is 16 x it (127)\n"
    "  --zakres on|off     \"zakres nap. wej.\" (on, as the card starts)\n"
    "  --x100              \"x100\"\n"
    "  --pokaz-trigger     \"pokaz trigger\"\n"
    "  --io-jako-wy        \"I/O jako wy\"\n"
    "What to keep:\n"
    "  --count N           stop after N records\n"
    "  --duration SECONDS  stop after this long\n"
    "  --output DIR        the folder for the records, made when missing (the current one)\n"
    "  --format FORMAT     sr (sigrok session, the default), csv, wav or txt (results file)\n"
    "  --measurements FILE a CSV line of every record's measurements, after a header row\n"
    "  --counts            values in converter counts; without it, in volts where the\n"
    "                      window's calibration (Kalibracja...) gives volts per count, as the\n"
    "                      window keeps them\n"
    "The card:\n"
    "  --simulate[=BASE]   the simulated card at $0300 (or BASE)\n"
    "  --replay FILE       a saved record played through the simulated card, at the file's\n"
    "                      rate when the card has it and --rate is not given\n"
    "  --channels A[,B]    the file's channels played as INP1 and INP2 (one: INP2 is 0);\n"
    "                      without it those named INP1 and INP2, else the first two\n"
    "  --from N            the file's sample to start at (0); 32768 at most are played\n"
    "  --version, --help\n"
    "\n"
    "Exit status: 0 done (also after Ctrl+C or SIGTERM), 1 the card or a write failed (the\n"
    "files already written are complete), 2 wrong usage.\n";

namespace {

std::optional<std::uint64_t> Whole(const std::string& text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

ParsedCapture ParseCaptureOptions(const std::vector<std::string>& arguments) {
  CaptureOptions o;
  int rate = 7, length = 1, level = 127, source = 1;
  std::string trigger = "free", edge = "rising";
  bool range = true, x100 = false, showTrigger = false, ioOut = false;
  const auto bad = [](const std::string& option, const std::string& value,
                      const std::string& allowed) {
    return ParsedCapture{std::nullopt,
                         "bad value '" + value + "' for " + option + ": give " + allowed};
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i];
    std::optional<std::string> inlineValue;
    if (const auto equals = option.find('=');
        option.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = option.substr(equals + 1);
      option = option.substr(0, equals);
    }
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    const auto flag = [&](bool& target) {
      if (inlineValue) return false;
      target = true;
      return true;
    };
    if (option == "--help") {
      o.help = true;
    } else if (option == "--version") {
      o.version = true;
    } else if (option == "--x100") {
      if (!flag(x100)) return {std::nullopt, "--x100 takes no value"};
    } else if (option == "--pokaz-trigger") {
      if (!flag(showTrigger)) return {std::nullopt, "--pokaz-trigger takes no value"};
    } else if (option == "--io-jako-wy") {
      if (!flag(ioOut)) return {std::nullopt, "--io-jako-wy takes no value"};
    } else if (option == "--counts") {
      if (inlineValue) return {std::nullopt, "--counts takes no value"};
      o.counts = true;
    } else if (option == "--simulate") {
      if (!inlineValue) {
        o.simulatedBase = card::SimulatedCard::kDefaultBase;
      } else if (const auto base = card::ParsePortAddress(*inlineValue)) {
        o.simulatedBase = *base;
      } else {
        return bad("--simulate", *inlineValue, "a port address such as $0300, 768 or 0x300");
      }
    } else {
      static const std::set<std::string> kTakeAValue{
          "--rate",   "--length",       "--trigger", "--edge",     "--source",
          "--level",  "--zakres",       "--count",   "--duration", "--output",
          "--format", "--measurements", "--replay",  "--channels", "--from"};
      if (!kTakeAValue.count(option)) {
        return {std::nullopt, option.rfind("--", 0) == 0 ? "unknown option: '" + option + "'"
                                                         : "unknown argument: '" + option + "'"};
      }
      const auto v = value();
      if (!v)
        return {std::nullopt, option.rfind("--", 0) == 0 && option.size() > 2
                                  ? option + " needs a value"
                                  : "unknown argument: '" + option + "'"};
      if (option == "--rate") {
        o.rateGiven = true;
        rate = -1;
        // The window's texts, with a decimal comma ("12,5MHz"), or with a point.
        std::string text = *v;
        std::replace(text.begin(), text.end(), '.', ',');
        for (int code = 0; code < 8; ++code) {
          if (card::RateText(code) == text) rate = code;
        }
        if (rate < 0) {
          return bad("--rate", *v, "50MHz, 25MHz, 12,5MHz, 5MHz, 1MHz, 500kHz, 50kHz or 1kHz");
        }
      } else if (option == "--length") {
        length = -1;
        for (int code = 0; code < 4; ++code) {
          if (card::LengthTable(code).label11 == *v) length = code;
        }
        if (length < 0) return bad("--length", *v, "256B, 512B, 28kB or 32kB");
      } else if (option == "--trigger") {
        if (*v != "free" && *v != "level" && *v != "external" && *v != "both") {
          return bad("--trigger", *v, "free, level, external or both");
        }
        trigger = *v;
      } else if (option == "--edge") {
        if (*v != "rising" && *v != "falling") return bad("--edge", *v, "rising or falling");
        edge = *v;
      } else if (option == "--source") {
        if (*v != "1" && *v != "2") return bad("--source", *v, "1 or 2");
        source = *v == "1" ? 1 : 2;
      } else if (option == "--level") {
        const auto n = Whole(*v);
        if (!n || *n > 255) return bad("--level", *v, "a whole number 0..255");
        level = static_cast<int>(*n);
      } else if (option == "--zakres") {
        if (*v != "on" && *v != "off") return bad("--zakres", *v, "on or off");
        range = *v == "on";
      } else if (option == "--count") {
        const auto n = Whole(*v);
        if (!n || *n == 0) return bad("--count", *v, "a whole number of records, 1 or more");
        o.count = *n;
      } else if (option == "--duration") {
        double seconds = 0;
        const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), seconds);
        if (error != std::errc() || end != v->data() + v->size() || !(seconds > 0) ||
            !std::isfinite(seconds)) {
          return bad("--duration", *v, "a number of seconds above 0");
        }
        o.duration = seconds;
      } else if (option == "--output") {
        o.output = *v;
      } else if (option == "--format") {
        const auto format = formats::FormatNamed(*v);
        if (!format) return bad("--format", *v, "sr, csv, wav or txt");
        o.format = *format;
      } else if (option == "--measurements") {
        o.measurements = *v;
      } else if (option == "--replay") {
        if (v->empty()) return {std::nullopt, "--replay needs a file"};
        o.replayFile = *v;
      } else if (option == "--channels") {
        const auto names = formats::ChannelNamesOf(*v);
        if (!names) return bad("--channels", *v, "one or two channel names, as NAME or NAME,NAME");
        o.replayPart.channels = *names;
      } else if (option == "--from") {
        const auto from = formats::SampleNumberOf(*v);
        if (!from) return bad("--from", *v, "a sample number from 0");
        o.replayPart.from = *from;
      } else {
        return {std::nullopt, "unknown option: '" + option + "'"};
      }
    }
  }
  if ((!o.replayPart.channels.empty() || o.replayPart.from > 0) && !o.replayFile) {
    return {std::nullopt, "--channels and --from choose what --replay plays: give --replay FILE"};
  }
  if (o.replayFile && !o.simulatedBase) o.simulatedBase = card::SimulatedCard::kDefaultBase;
  std::uint32_t konfig = card::StartKonfig(level, rate, length);
  if (!range) konfig &= ~static_cast<std::uint32_t>(card::kInputRange);
  const bool levelTrigger = trigger == "level" || trigger == "both";
  const bool externalTrigger = trigger == "external" || trigger == "both";
  const bool falling = edge == "falling";
  konfig = card::WithBit(konfig, card::kLevelTrigger, levelTrigger);
  konfig = card::WithBit(konfig, card::kExternalTrigger, externalTrigger);
  konfig = card::WithBit(konfig, card::kLevelEdge, levelTrigger && falling);
  konfig = card::WithBit(konfig, card::kExternalEdge, externalTrigger && falling);
  konfig = card::WithBit(konfig, card::kTriggerFromChannel2, source == 2);
  konfig = card::WithBit(konfig, card::kX100, x100);
  konfig = card::WithBit(konfig, card::kShowTrigger, showTrigger);
  konfig = card::WithBit(konfig, card::kIoAsOutput, ioOut);
  o.konfig = konfig;
  o.lastIndex = card::LengthTable(length).lastIndex;
  return {o, ""};
}

}  // namespace capture_tool
