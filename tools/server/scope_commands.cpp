/*
 * Answers SCPI commands for one card. Commands builds the table the interpreter runs: setting
 * handlers change the acquirer's copy of the card settings, which the next take uses, and waveform
 * and measurement queries compute from the record in pinned_. TakeIn brings the acquirer's state
 * over, called through Refresh and Pending; a record that arrives meanwhile stays unseen until
 * then, so queries between two such calls agree. Source, format, math and window act on the record
 * already taken. Errors go through Fail, and the code behind a Fail counts on it not returning.
 */
#include "tools/server/scope_commands.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>

#include "acquisition/record_settings.h"
#include "card/control_word.h"
#include "measurements/measure.h"
#include "spectrum/converter_figures.h"

#ifndef OSCYLOSKOP_VERSION
#define OSCYLOSKOP_VERSION "0"
#endif

namespace server {
namespace {

using scpi::Fail;
using scpi::Unit;
using Trigger = session::CardSettings::Trigger;

// Factors to the base unit. The prefix M depends on the unit: MHZ is 1e6, while MV in the next
// table is 1e-3.
const std::vector<std::pair<std::string, double>> kHertz{
    {"HZ", 1}, {"KHZ", 1e3}, {"MHZ", 1e6}, {"MAHZ", 1e6}, {"GHZ", 1e9}};
const std::vector<std::pair<std::string, double>> kVolts{
    {"V", 1}, {"MV", 1e-3}, {"UV", 1e-6}, {"KV", 1e3}};
// For trigger levels in counts, which take no suffix.
const std::vector<std::pair<std::string, double>> kNoSuffix{};

void NoParameters(const Unit& unit) {
  scpi::ExpectParameters(unit, 0, 0);
}

// The reference points into unit and holds only as long as unit does.
const scpi::Parameter& OneParameter(const Unit& unit) {
  scpi::ExpectParameters(unit, 1, 1);
  return unit.parameters[0];
}

std::string OnOff(bool on) {
  return on ? "1" : "0";
}

// The measurements by their SCPI names: what each reads of a channel's measurements.
enum class Reading {
  Frequency,
  Period,
  PeakToPeak,
  Maximum,
  Minimum,
  Top,
  Base,
  Amplitude,
  Mean,
  Rms,
  AcRms,
  Rise,
  Fall,
  Duty,
  // Measurement sends this reading and those after it to the spectrum, and those before it to the
  // time-domain measurements, by comparing enum values. A new reading must go on the right side of
  // this line.
  Fundamental,
  Thd,
  ThdN,
  Snr,
  Sinad,
  Sfdr,
  Enob
};
struct Named {
  // Capitals mark the short form, as FREQ in FREQuency.
  const char* mnemonic;
  Reading reading;
  // Goes into error texts behind the channel, as in "INP1 rise time: not measurable in this
  // record".
  const char* what;
};
constexpr Named kReadings[] = {
    {"FREQuency", Reading::Frequency, "frequency"},
    {"PERiod", Reading::Period, "period"},
    {"VPP", Reading::PeakToPeak, "peak-to-peak"},
    {"VMAX", Reading::Maximum, "maximum"},
    {"VMIN", Reading::Minimum, "minimum"},
    {"VTOP", Reading::Top, "top"},
    {"VBASe", Reading::Base, "base"},
    {"VAMPlitude", Reading::Amplitude, "amplitude"},
    {"VAVerage", Reading::Mean, "mean"},
    {"VRMS", Reading::Rms, "RMS"},
    {"ACRMs", Reading::AcRms, "AC RMS"},
    {"RISetime", Reading::Rise, "rise time"},
    {"FALLtime", Reading::Fall, "fall time"},
    {"DUTYcycle", Reading::Duty, "duty cycle"},
    {"FUNDamental", Reading::Fundamental, "fundamental"},
    {"THD", Reading::Thd, "THD"},
    {"THDN", Reading::ThdN, "THD+N"},
    {"SNR", Reading::Snr, "SNR"},
    {"SINAD", Reading::Sinad, "SINAD"},
    {"SFDR", Reading::Sfdr, "SFDR"},
    {"ENOB", Reading::Enob, "ENOB"},
};

// A choice's position is cast to Source and back, so the order must be that of the enum.
const std::vector<std::string> kSources{"CHANnel1", "CHANnel2", "MATH"};
// Runs parallel to kWindowFunctions: position 3, BHARris, is BlackmanHarris. A window added to one
// list needs its partner at the same place in the other.
const std::vector<std::string> kWindows{"RECTangular", "HANNing", "HAMMing", "BHARris", "FLATtop"};
constexpr spectrum::WindowFunction kWindowFunctions[] = {
    spectrum::WindowFunction::Rectangular, spectrum::WindowFunction::Hann,
    spectrum::WindowFunction::Hamming, spectrum::WindowFunction::BlackmanHarris,
    spectrum::WindowFunction::FlatTop};
// Set through kMathOperations but read back by casting math_ to a position here, so this order
// must also match the values of traces::MathOperation.
const std::vector<std::string> kMath{"DIFFerence", "SUM", "PRODuct"};
constexpr traces::MathOperation kMathOperations[] = {
    traces::MathOperation::Difference, traces::MathOperation::Sum, traces::MathOperation::Product};

std::string RatesText() {
  std::string text = "the card's rates: ";
  for (int code = 0; code < 8; ++code) {
    // Codes 0 to 5 are followed by a comma, 6 by "or" and 7 by nothing.
    text += scpi::NumberText(card::SampleRateHz(code)) + (code < 6    ? ", "
                                                          : code == 6 ? " or "
                                                                      : "");
  }
  return text + " Hz";
}

// A float as the shortest text that reads back to it.
void AppendFloat(std::string& out, float value) {
  char text[32];
  // to_chars writes no terminating zero; result.ptr marks the end.
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

template <typename T>
void AppendBytes(std::string& out, T value, bool swapped) {
  auto bytes = std::bit_cast<std::array<char, sizeof(T)>>(value);
  // NORMal is big-endian, as IEEE 488.2 sends numbers; SWAPped the PC's own order.
  const bool bigEndian = !swapped;
  // True when the wanted order differs from the machine's. On a little-endian PC the word 0x0102
  // lies as 02 01 and is reversed to 01 02 for NORMal; for SWAPped it stays as it lies.
  if (bigEndian == (std::endian::native == std::endian::little)) {
    std::reverse(bytes.begin(), bytes.end());
  }
  out.append(bytes.data(), bytes.size());
}

}  // namespace

// defaults_ keeps the settings the session had at the start, to which Reset returns. The
// interpreter is made last, since its handlers and its waiting test reach into the other members.
Scope::Scope(session::Session& card, int wake, std::string model)
    : card_(card), model_(std::move(model)), acquirer_(card, wake), defaults_(card.Settings()) {
  interpreter_ = std::make_unique<scpi::Interpreter>(Commands(), [this] { return Pending(); });
}

// Not a plain test: when no single record is awaited it calls TakeIn, which can replace pinned_
// and queue an error.
bool Scope::Pending() {
  if (acquirer_.Pending()) return true;
  // Ended, perhaps before the line came to *OPC? or *WAI: the rest of the line reads what it
  // left, as it does after a wait.
  TakeIn();
  return false;
}

Scope::~Scope() = default;

// Ends the take, then restores the start settings and the output choices. The last record, its
// count and failed_ are left as they are, so a waveform query can still answer after *RST.
void Scope::Reset() {
  acquirer_.Abort();
  acquirer_.SetSettings(defaults_);
  source_ = Source::Chan1;
  format_ = Format::Ascii;
  swapped_ = false;
  math_ = traces::MathOperation::Difference;
  window_ = spectrum::WindowFunction::BlackmanHarris;
}

// Settings, output choices and the last record stay for the next client; only the acquisition is
// ended.
void Scope::Release() {
  acquirer_.Abort();
}

void Scope::Refresh(std::string& out) {
  // Only an awaited single record holds an operation open. Idle and Continuous both count as
  // ended, so a waiting line is not held up by an endless run.
  if (TakeIn() != Acquirer::Mode::Single) {
    interpreter_->OperationEnded();
    if (interpreter_->Waiting()) interpreter_->Resume(out);
  }
}

Acquirer::Mode Scope::TakeIn() {
  const Acquirer::State state = acquirer_.Look();
  // Sharing the pointer keeps this record alive while the acquirer goes on to the next one. Record
  // and count are taken from the same look, so they belong together.
  pinned_ = state.last;
  pinnedCount_ = state.records;
  const auto now = static_cast<std::uint16_t>((state.taking ? Acquirer::kTakingBit : 0) |
                                              (state.armed ? Acquirer::kArmedBit : 0));
  // A take that began and ended between two looks still leaves its event.
  interpreter_->operation.SetCondition(static_cast<std::uint16_t>(now | state.seen));
  interpreter_->operation.SetCondition(now);
  if (state.failure) {
    // A later good record does not clear it, nor does Reset; *TST? goes on answering 1.
    failed_ = true;
    // The driver's ENODEV, or a status byte without the card's identity: the card is gone.
    const bool missing = state.failure->find("I/O error 19") != std::string::npos ||
                         state.failure->starts_with(session::kCardGone);
    // In SCPI's numbering -241 is missing hardware and -240 a general hardware error.
    interpreter_->Push({missing ? -241 : -240, *state.failure});
  }
  return state.mode;
}

std::shared_ptr<const session::Record> Scope::LastRecord() {
  if (!pinned_) Fail(-230, "no record yet: send INIT");
  return pinned_;
}

// Gives the trace in its own unit. MathOf is handed both channels' units and its values are taken
// as they are; a channel is copied, since the record is shared and const, and its counts are
// multiplied by perCount.
std::vector<double> Scope::ValuesOf(const session::Record& record, Source source) const {
  const formats::ChannelUnits& units = *record.units;
  if (source == Source::Math) {
    return traces::MathOf(math_, record.data.inp1, record.data.inp2, units[0], units[1]).values;
  }
  const int c = source == Source::Chan1 ? 0 : 1;
  std::vector<double> values = c == 0 ? record.data.inp1 : record.data.inp2;
  for (double& value : values) value *= units[static_cast<std::size_t>(c)].perCount;
  return values;
}

std::string Scope::Preamble(const session::Record& record) const {
  const double rate = record.data.sampleRateHz;
  const std::size_t points = record.data.inp1.size();
  const std::size_t post = record.settings.postTriggerSamples;
  // Guards the unsigned subtraction, which would wrap if more samples were asked for after the
  // trigger than the record holds.
  const std::size_t pre = post < points ? points - post : 0;
  // 1 and 0 fit the formats that send finished values. For converter words a reader gets the value
  // back as (word - yReference) × yIncrement.
  double yIncrement = 1, yReference = 0;
  int format = 4;
  if (format_ == Format::Real32) format = 2;
  if (format_ == Format::Uint16) {
    format = 1;
    yIncrement = (*record.units)[source_ == Source::Chan2 ? 1 : 0].perCount;
    yReference = card::kSampleOffset;
  }
  // The sixth field puts time zero at the trigger: 1024 points of which 512 follow it, at 1 MHz,
  // give an increment of 1e-6 s and an origin of -512 / 1e6 = -0.000512 s.
  const std::vector<std::string> fields{std::to_string(format),
                                        "0",
                                        std::to_string(points),
                                        "1",
                                        scpi::NumberText(1 / rate),
                                        scpi::NumberText(-static_cast<double>(pre) / rate),
                                        "0",
                                        scpi::NumberText(yIncrement),
                                        "0",
                                        scpi::NumberText(yReference)};
  std::string text;
  for (const std::string& field : fields) text += (text.empty() ? "" : ",") + field;
  return text;
}

std::string Scope::Data(const session::Record& record) const {
  std::string bytes;
  if (format_ == Format::Uint16) {
    // Refused here and not when the format is chosen, because source and format are set by
    // separate commands in either order.
    if (source_ == Source::Math) {
      Fail(-221, "the math trace has no converter words: FORM REAL,32 or ASC");
    }
    const std::vector<double>& counts =
        source_ == Source::Chan1 ? record.data.inp1 : record.data.inp2;
    bytes.reserve(counts.size() * 2);
    for (const double count : counts) {
      // Shifts the count by kSampleOffset into the unsigned range. The clamp must come before the
      // cast, because converting a double beyond the range of uint16_t is undefined.
      const double word = std::clamp(std::round(count) + card::kSampleOffset, 0.0, 65535.0);
      AppendBytes(bytes, static_cast<std::uint16_t>(word), swapped_);
    }
    return scpi::DefiniteBlock(bytes);
  }
  const std::vector<double> values = ValuesOf(record, source_);
  if (format_ == Format::Real32) {
    bytes.reserve(values.size() * 4);
    for (const double value : values) AppendBytes(bytes, static_cast<float>(value), swapped_);
    return scpi::DefiniteBlock(bytes);
  }
  std::string text;
  // An estimate that saves reallocations; the string still grows if the numbers turn out longer.
  text.reserve(values.size() * 12);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    AppendFloat(text, static_cast<float>(values[i]));
  }
  return text;
}

double Scope::Measurement(const std::string& name, Source source) {
  const Named* named = nullptr;
  // The name must match an entry: Commands takes it from this same table, and named is
  // dereferenced below.
  for (const Named& candidate : kReadings) {
    if (scpi::MnemonicMatches(candidate.mnemonic, name)) named = &candidate;
  }
  // Held for the whole call, so the references into the record's samples below stay valid.
  const std::shared_ptr<const session::Record> record = LastRecord();
  const std::string channel = source == Source::Math    ? "the math trace"
                              : source == Source::Chan1 ? "INP1"
                                                        : "INP2";
  const std::string what = channel + " " + named->what;
  const Reading reading = named->reading;
  if (source == Source::Math) {
    // MathOf's values are already in the trace's unit, so these levels go out without perCount.
    // Readings other than the four cases end in the default branch.
    const auto levels = traces::LevelsOf(traces::MathOf(math_, record->data.inp1, record->data.inp2,
                                                        (*record->units)[0], (*record->units)[1]));
    if (!levels) Fail(-231, what + ": the record is empty");
    switch (reading) {
      case Reading::Maximum:
        return levels->maximum;
      case Reading::Minimum:
        return levels->minimum;
      case Reading::Mean:
        return levels->mean;
      case Reading::Rms:
        return levels->rms;
      default:
        Fail(-221, "the math trace gives VMAX, VMIN, VAV and VRMS only");
    }
  }
  const std::size_t c = source == Source::Chan1 ? 0 : 1;
  const std::vector<double>& counts = c == 0 ? record->data.inp1 : record->data.inp2;
  const double perCount = (*record->units)[c].perCount;
  const double rate = record->data.sampleRateHz;
  if (reading >= Reading::Fundamental) {
    const spectrum::ConverterFigures figures =
        spectrum::FiguresOf(std::span<const double>(counts), perCount, rate, window_, analyzer_);
    // The frequency needs a fundamental and no more; the figures below also need resolved(), so
    // FUNDamental can answer where THD fails.
    if (reading == Reading::Fundamental) {
      if (!figures.fundamental) Fail(-231, what + ": " + spectrum::WithheldText(figures));
      return figures.fundamental->frequencyHz;
    }
    if (!figures.resolved()) Fail(-231, what + ": " + spectrum::WithheldText(figures));
    double value = 0;
    switch (reading) {
      case Reading::Thd:
        value = figures.thdDb;
        break;
      case Reading::ThdN:
        value = figures.thdPlusNDb;
        break;
      case Reading::Snr:
        value = figures.snrDb;
        break;
      case Reading::Sinad:
        value = figures.sinadDb;
        break;
      case Reading::Sfdr:
        value = figures.sfdrDb;
        break;
      default:
        // Enob, the one spectrum reading without a case of its own; a new one would land here too.
        value = figures.enob;
    }
    // Catches an infinite or NaN figure, which would give the client no usable number.
    if (!std::isfinite(value)) Fail(-231, what + ": the harmonics are below the noise");
    return value;
  }
  // The index of the trigger marker is looked up for INP1 only; INP2 is measured without one.
  const std::optional<std::size_t> marker =
      c == 0 ? acquisition::TriggerMarkerIndex(record->settings) : std::nullopt;
  const measurements::ChannelMeasurements m =
      measurements::Measure(std::span<const double>(counts), rate, marker);
  std::optional<double> value;
  // Measure works on counts. Levels are multiplied by perCount at the end, while times, frequency
  // and duty cycle are not: 1000 counts at 0.001 V are 1 V, but 50000 Hz goes out as it is.
  bool level = true;  // a level, in the channel's units
  switch (reading) {
    case Reading::Frequency:
      value = m.frequency, level = false;
      break;
    case Reading::Period:
      value = m.period, level = false;
      break;
    case Reading::PeakToPeak:
      value = m.peakToPeak;
      break;
    case Reading::Maximum:
      value = m.maximum;
      break;
    case Reading::Minimum:
      value = m.minimum;
      break;
    case Reading::Top:
      value = m.top;
      break;
    case Reading::Base:
      value = m.base;
      break;
    case Reading::Amplitude:
      // Stays empty unless both levels were found, which leads to the error below.
      if (m.top && m.base) value = *m.top - *m.base;
      break;
    case Reading::Mean:
      value = m.mean;
      break;
    case Reading::Rms:
      value = m.rms;
      break;
    case Reading::AcRms:
      value = m.acRms;
      break;
    case Reading::Rise:
      value = m.riseTime, level = false;
      // The value is only an upper limit here, so it is named in the error and not returned as a
      // measurement.
      if (value && m.riseBelowResolution) {
        Fail(-231,
             what + ": faster than the samples resolve, under " + scpi::NumberText(*value) + " s");
      }
      break;
    case Reading::Fall:
      value = m.fallTime, level = false;
      if (value && m.fallBelowResolution) {
        Fail(-231,
             what + ": faster than the samples resolve, under " + scpi::NumberText(*value) + " s");
      }
      break;
    default:
      // Duty, the one reading before Fundamental without a case of its own.
      value = m.dutyCycle, level = false;
  }
  if (!value) {
    // The hint about clipping is added for these four readings only. Clipping is no error by
    // itself: a value that was found on a clipped channel is still returned.
    const bool edges = reading == Reading::PeakToPeak || reading == Reading::Rise ||
                       reading == Reading::Fall || reading == Reading::Amplitude;
    Fail(-231, what + ": not measurable in this record" +
                   (m.clipped && edges ? std::string(" (the channel is clipped)") : ""));
  }
  return level ? *value * perCount : *value;
}

// An entry holds a pattern, a set handler and a query handler; {} in second place makes it
// query-only, and leaving out the third gives a command without a query. The handlers capture
// this, so the Scope must stay at its address while the interpreter lives. Parameters are checked
// before anything is stored, so a refused command leaves the old value.
std::vector<scpi::Command> Scope::Commands() {
  std::vector<scpi::Command> c;
  // The settings, each through the acquirer's copy: the next record takes them.
  auto setting = [this](auto change) {
    // Reads, changes and writes back under two separate locks. Nothing is lost between them as
    // long as one thread alone changes settings.
    session::CardSettings s = acquirer_.Settings();
    change(s);
    acquirer_.SetSettings(s);
  };
  c.push_back({"*IDN", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = "Oscyloskop," + model_ + ",0," OSCYLOSKOP_VERSION;
               }});
  c.push_back({"*RST", [this](const Unit& u, std::string&) {
                 NoParameters(u);
                 Reset();
               }});
  c.push_back({"*TST", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = failed_ ? "1" : "0";
               }});
  c.push_back({"ACQuire:SRATe",
               [setting](const Unit& u, std::string&) {
                 const double hz = scpi::NumberOf(OneParameter(u), kHertz);
                 const std::optional<int> code = card::RateCodeOfHz(hz);
                 // No code means that the card lacks the rate; the error then lists the rates it
                 // has.
                 if (!code) Fail(-224, RatesText());
                 setting([&](session::CardSettings& s) { s.rateCode = *code; });
               },
               [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = scpi::NumberText(card::SampleRateHz(acquirer_.Settings().rateCode));
               }});
  c.push_back({"ACQuire:POINts:POSTtrigger",
               [setting](const Unit& u, std::string&) {
                 const double samples = scpi::NumberOf(OneParameter(u));
                 for (int code = 0; code < 4; ++code) {
                   // Exact comparison works because these whole numbers have exact doubles. A
                   // length in between, such as 500, is refused and not moved to 512.
                   if (samples == card::PostTriggerSamples(code)) {
                     setting([&](session::CardSettings& s) { s.lengthCode = code; });
                     return;
                   }
                 }
                 Fail(-224, "the card's lengths after the trigger: 256, 512, 28672 or 32768");
               },
               [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = std::to_string(card::PostTriggerSamples(acquirer_.Settings().lengthCode));
               }});
  c.push_back({"ACQuire:POINts", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 // Follows the settings of the next take, whereas WAVeform:POINts counts the
                 // record in hand; the two can differ after a change of length.
                 r = std::to_string(session::KeptSamples(acquirer_.Settings().lengthCode));
               }});
  c.push_back({"ACQuire:RECords", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = std::to_string(pinnedCount_);
               }});
  c.push_back({"TRIGger:SOURce",
               [setting](const Unit& u, std::string&) {
                 const std::size_t choice = scpi::ChoiceOf(
                     OneParameter(u), {"IMMediate", "CHANnel1", "CHANnel2", "EXTernal", "BOTH"});
                 setting([&](session::CardSettings& s) {
                   // Positions 1 and 2 share Trigger::Level and double as the channel number.
                   // Other sources leave levelChannel alone, and TRIGger:LEVel goes on using that
                   // channel's unit.
                   constexpr Trigger kTriggers[] = {Trigger::Free, Trigger::Level, Trigger::Level,
                                                    Trigger::External, Trigger::Both};
                   s.trigger = kTriggers[choice];
                   if (choice == 1 || choice == 2) s.levelChannel = static_cast<int>(choice);
                 });
               },
               [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 const session::CardSettings s = acquirer_.Settings();
                 r = s.trigger == Trigger::Free       ? "IMM"
                     : s.trigger == Trigger::External ? "EXT"
                     : s.trigger == Trigger::Both     ? "BOTH"
                                                      : "CHAN" + std::to_string(s.levelChannel);
               }});
  c.push_back(
      {"TRIGger:LEVel",
       [this, setting](const Unit& u, std::string&) {
         const session::CardSettings now = acquirer_.Settings();
         // Range and trigger channel decide the unit, so they should be set before the level. What
         // is stored is the step, not the voltage: a later change of range keeps the step, and the
         // query may then answer another voltage.
         const measurements::ValueUnit unit =
             card_.UnitsFor(now.inputRange)[now.levelChannel == 2 ? 1 : 0];
         const double value = scpi::NumberOf(OneParameter(u), unit.volts() ? kVolts : kNoSuffix);
         // Steps of 16 counts, starting at -2047: 0 V gives 2047 / 16 = 127.94, rounded to 128,
         // while -2047 counts give 0 and 2033 counts give 255.
         const double level = std::round((value / unit.perCount + 2047) / 16);
         // Written as a negated range so that NaN is refused too.
         if (!(level >= 0 && level <= 255)) {
           Fail(-222, "the level lies from " +
                          scpi::NumberText(session::LevelCounts(0) * unit.perCount) + " to " +
                          scpi::NumberText(session::LevelCounts(255) * unit.perCount) +
                          (unit.volts() ? " V" : " counts"));
         }
         setting([&](session::CardSettings& s) { s.level = static_cast<int>(level); });
       },
       [this](const Unit& u, std::string& r) {
         NoParameters(u);
         const session::CardSettings s = acquirer_.Settings();
         const double perCount = card_.UnitsFor(s.inputRange)[s.levelChannel == 2 ? 1 : 0].perCount;
         // Answers the level of the stored step, which can differ by rounding from the value sent.
         r = scpi::NumberText(session::LevelCounts(s.level) * perCount);
       }});
  // One builder for both slope commands; the member pointer picks the bool to read and write,
  // where true means falling.
  auto slope = [this, setting](const std::string& pattern, bool session::CardSettings::*field) {
    return scpi::Command{
        pattern,
        [setting, field](const Unit& u, std::string&) {
          const bool falling = scpi::ChoiceOf(OneParameter(u), {"POSitive", "NEGative"}) == 1;
          setting([&](session::CardSettings& s) { s.*field = falling; });
        },
        [this, field](const Unit& u, std::string& r) {
          NoParameters(u);
          r = acquirer_.Settings().*field ? "NEG" : "POS";
        }};
  };
  c.push_back(slope("TRIGger:SLOPe", &session::CardSettings::levelFalling));
  c.push_back(slope("TRIGger:EXTernal:SLOPe", &session::CardSettings::externalFalling));
  // The same pattern for the on/off switches: they differ only in the field the member pointer
  // names.
  auto box = [this, setting](const std::string& pattern, bool session::CardSettings::*field) {
    return scpi::Command{pattern,
                         [setting, field](const Unit& u, std::string&) {
                           const bool on = scpi::BooleanOf(OneParameter(u));
                           setting([&](session::CardSettings& s) { s.*field = on; });
                         },
                         [this, field](const Unit& u, std::string& r) {
                           NoParameters(u);
                           r = OnOff(acquirer_.Settings().*field);
                         }};
  };
  c.push_back(box("INPut:RANGe", &session::CardSettings::inputRange));
  c.push_back(box("INPut:X100", &session::CardSettings::x100));
  c.push_back(box("TRIGger:MARKer", &session::CardSettings::showTrigger));
  c.push_back(box("IO:OUTPut", &session::CardSettings::ioAsOutput));
  c.push_back({"INITiate[:IMMediate]", [this](const Unit& u, std::string&) {
                 NoParameters(u);
                 // Returns as soon as the record is asked for; *OPC? or *WAI then hold the line
                 // until Pending turns false.
                 if (!acquirer_.Single()) Fail(-213, "an acquisition is running: ABOR first");
               }});
  c.push_back({"INITiate:CONTinuous",
               [this](const Unit& u, std::string&) {
                 // Switching off lets a take in progress finish as a single record, so Pending is
                 // true until it is in.
                 acquirer_.Continuous(scpi::BooleanOf(OneParameter(u)));
               },
               [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = OnOff(acquirer_.RunsContinuously());
               }});
  c.push_back({"ABORt", [this](const Unit& u, std::string&) {
                 NoParameters(u);
                 acquirer_.Abort();
               }});
  c.push_back({"WAVeform:SOURce",
               [this](const Unit& u, std::string&) {
                 source_ = static_cast<Source>(scpi::ChoiceOf(OneParameter(u), kSources));
               },
               [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = scpi::ShortForm(kSources[static_cast<std::size_t>(source_)]);
               }});
  c.push_back({"MATH:FUNCtion",
               [this](const Unit& u, std::string&) {
                 math_ = kMathOperations[scpi::ChoiceOf(OneParameter(u), kMath)];
               },
               [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = scpi::ShortForm(kMath[static_cast<std::size_t>(math_)]);
               }});
  c.push_back(
      {"FORMat[:DATA]",
       [this](const Unit& u, std::string&) {
         scpi::ExpectParameters(u, 1, 2);
         // The position in the list is cast to Format, so the two orders must agree.
         const auto format =
             static_cast<Format>(scpi::ChoiceOf(u.parameters[0], {"ASCii", "REAL", "UINTeger"}));
         if (u.parameters.size() == 2) {
           const double bits = scpi::NumberOf(u.parameters[1]);
           // The length may be left out; if given, it must be 32 for REAL, 16 for UINTeger and 0
           // for ASCii.
           const double wanted = format == Format::Real32 ? 32 : format == Format::Uint16 ? 16 : 0;
           if (bits != wanted) Fail(-224, "give ASC, REAL,32 or UINT,16");
         }
         format_ = format;
       },
       [this](const Unit& u, std::string& r) {
         NoParameters(u);
         r = format_ == Format::Ascii ? "ASC" : format_ == Format::Real32 ? "REAL,32" : "UINT,16";
       }});
  c.push_back({"FORMat:BORDer",
               [this](const Unit& u, std::string&) {
                 swapped_ = scpi::ChoiceOf(OneParameter(u), {"NORMal", "SWAPped"}) == 1;
               },
               [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = swapped_ ? "SWAP" : "NORM";
               }});
  c.push_back({"WAVeform:PREamble", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 // Describes the record by the source and format set now, not those at the time of
                 // the take, so a client that changes either has to ask again.
                 r = Preamble(*LastRecord());
               }});
  c.push_back({"WAVeform:DATA", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = Data(*LastRecord());
               }});
  c.push_back({"WAVeform:POINts", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = std::to_string(LastRecord()->data.inp1.size());
               }});
  c.push_back({"MEASure:WINDow",
               [this](const Unit& u, std::string&) {
                 window_ = kWindowFunctions[scpi::ChoiceOf(OneParameter(u), kWindows)];
               },
               [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 // Finds the name by comparing functions, so it does not depend on the enum's own
                 // numbering.
                 for (std::size_t i = 0; i < kWindows.size(); ++i) {
                   if (kWindowFunctions[i] == window_) r = scpi::ShortForm(kWindows[i]);
                 }
               }});
  for (const Named& named : kReadings) {
    // One query is registered for each table entry, and its handler keeps its own copy of the name
    // for Measurement to look up.
    const std::string name = named.mnemonic;
    c.push_back({std::string("MEASure:") + name, {}, [this, name](const Unit& u, std::string& r) {
                   scpi::ExpectParameters(u, 0, 1);
                   // Without a parameter the waveform source applies; a parameter holds for this
                   // query alone and leaves source_ unchanged.
                   const Source source =
                       u.parameters.empty()
                           ? source_
                           : static_cast<Source>(scpi::ChoiceOf(u.parameters[0], kSources));
                   r = scpi::NumberText(Measurement(name, source));
                 }});
  }
  return c;
}

}  // namespace server
