/*
 * Runs lines of SCPI commands against a table of handlers and keeps the status registers and error
 * queue they report through. Run parses a line into units, RunUnits executes them in order, and
 * Execute looks up the handler with Find. A failing handler throws, which queues the error and
 * ends the line. A line can also stop at *OPC? or *WAI while an operation is pending; its position
 * and replies are then kept in the object until Resume carries on.
 */
#include "scpi/interpreter.h"

#include <cmath>
#include <cstdio>

namespace scpi {
namespace {

// Rebuilds the header for an error message, cut after 40 characters to keep the reply short.
std::string HeaderText(const Unit& unit) {
  std::string text = unit.common ? "*" : unit.absolute ? ":" : "";
  for (std::size_t i = 0; i < unit.nodes.size(); ++i) {
    if (i > 0) text += ':';
    text += unit.nodes[i];
  }
  if (unit.query) text += '?';
  if (text.size() > 40) text = text.substr(0, 40) + "...";
  return text;
}

// NaN is refused too, as it is not equal to itself. The limit of 32767 keeps bit 15 clear, as in
// the default transition filter.
std::uint16_t Register16(const Parameter& parameter) {
  const double value = NumberOf(parameter);
  if (value != std::floor(value) || value < 0 || value > 32767) {
    Fail(-222, "a register takes a whole number from 0 to 32767");
  }
  return static_cast<std::uint16_t>(value);
}

std::uint8_t Register8(const Parameter& parameter) {
  const double value = NumberOf(parameter);
  if (value != std::floor(value) || value < 0 || value > 255) {
    Fail(-222, "a register takes a whole number from 0 to 255");
  }
  return static_cast<std::uint8_t>(value);
}

void NoParameters(const Unit& unit) {
  ExpectParameters(unit, 0, 0);
}

// The STATus commands of one register.
void AddRegister(std::vector<Command>& commands, const std::string& name, StatusRegister& status) {
  // The handlers keep a reference to the register, so it must outlive the command list. The empty
  // braces stand for a missing set form, which makes the command a query only. Reading the event
  // clears it, while reading the condition changes nothing.
  commands.push_back({"STATus:" + name + "[:EVENt]", {}, [&status](const Unit& u, std::string& r) {
                        NoParameters(u);
                        r = std::to_string(status.TakeEvent());
                      }});
  commands.push_back(
      {"STATus:" + name + ":CONDition", {}, [&status](const Unit& u, std::string& r) {
         NoParameters(u);
         r = std::to_string(status.condition);
       }});
  commands.push_back({"STATus:" + name + ":ENABle",
                      [&status](const Unit& u, std::string&) {
                        ExpectParameters(u, 1, 1);
                        status.enable = Register16(u.parameters[0]);
                      },
                      [&status](const Unit& u, std::string& r) {
                        NoParameters(u);
                        r = std::to_string(status.enable);
                      }});
  // New filters apply from the next SetCondition on; events already latched stay.
  commands.push_back({"STATus:" + name + ":PTRansition",
                      [&status](const Unit& u, std::string&) {
                        ExpectParameters(u, 1, 1);
                        status.positive = Register16(u.parameters[0]);
                      },
                      [&status](const Unit& u, std::string& r) {
                        NoParameters(u);
                        r = std::to_string(status.positive);
                      }});
  commands.push_back({"STATus:" + name + ":NTRansition",
                      [&status](const Unit& u, std::string&) {
                        ExpectParameters(u, 1, 1);
                        status.negative = Register16(u.parameters[0]);
                      },
                      [&status](const Unit& u, std::string& r) {
                        NoParameters(u);
                        r = std::to_string(status.negative);
                      }});
}

}  // namespace

// The built-in commands go behind the caller's, and Find takes the first match, so a caller's
// command with the same header wins. The handlers capture `this`, so they are valid as long as
// this object is. `pending` must be callable, since it is called without a test.
Interpreter::Interpreter(std::vector<Command> commands, std::function<bool()> pending)
    : commands_(std::move(commands)), pending_(std::move(pending)) {
  std::vector<Command>& c = commands_;
  // Enable masks, transition filters and conditions keep their values; a waiting *OPC is called
  // off.
  c.push_back({"*CLS", [this](const Unit& u, std::string&) {
                 NoParameters(u);
                 errors_.Clear();
                 eventStatus = 0;
                 operation.event = 0;
                 questionable.event = 0;
                 opcArmed_ = false;
               }});
  c.push_back({"*ESE",
               [this](const Unit& u, std::string&) {
                 ExpectParameters(u, 1, 1);
                 eventEnable = Register8(u.parameters[0]);
               },
               [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = std::to_string(eventEnable);
               }});
  c.push_back({"*ESR", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = std::to_string(eventStatus);
                 eventStatus = 0;
               }});
  c.push_back({"*SRE",
               [this](const Unit& u, std::string&) {
                 ExpectParameters(u, 1, 1);
                 serviceEnable = Register8(u.parameters[0]);
               },
               [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = std::to_string(serviceEnable);
               }});
  c.push_back({"*STB", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = std::to_string(StatusByte());
               }});
  // With an operation pending the bit is set later, by OperationEnded; otherwise at once. The
  // query form is not in this table, because RunUnits answers it itself.
  c.push_back({"*OPC", [this](const Unit& u, std::string&) {
                 NoParameters(u);
                 if (pending_()) {
                   opcArmed_ = true;
                 } else {
                   eventStatus |= kOperationComplete;
                 }
               }});
  c.push_back({"SYSTem:ERRor[:NEXT]", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = ReplyOf(errors_.Next());
               }});
  c.push_back({"SYSTem:ERRor:COUNt", {}, [this](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = std::to_string(errors_.Count());
               }});
  c.push_back({"SYSTem:VERSion", {}, [](const Unit& u, std::string& r) {
                 NoParameters(u);
                 r = "1999.0";
               }});
  AddRegister(c, "OPERation", operation);
  AddRegister(c, "QUEStionable", questionable);
  c.push_back({"STATus:PRESet", [this](const Unit& u, std::string&) {
                 NoParameters(u);
                 // Conditions and latched events are left alone.
                 for (StatusRegister* status : {&operation, &questionable}) {
                   status->enable = 0;
                   status->positive = 0x7FFF;
                   status->negative = 0;
                 }
               }});
}

// Worked out afresh at each call and clears nothing, so *STB? can be repeated with the same
// answer.
std::uint8_t Interpreter::StatusByte() const {
  std::uint8_t status = 0;
  if (errors_.Count() > 0) status |= kErrorAvailable;
  if (questionable.Summary()) status |= kQuestionableSummary;
  if ((eventStatus & eventEnable) != 0) status |= kEventSummary;
  if (operation.Summary()) status |= kOperationSummary;
  // Must come last, as it sums up the bits set above. With serviceEnable 32 and an enabled
  // standard event, status goes from 32 to 96. Bit 6 is masked out so that it cannot request
  // service for itself.
  if ((status & serviceEnable & ~kRequestService) != 0) status |= kRequestService;
  return status;
}

// The event bit follows the error's own code, even when the full queue stores -350 in its place.
void Interpreter::Push(const Error& error) {
  errors_.Push(error);
  eventStatus |= EventBitOf(error.code);
}

// Disarms after use, so one *OPC reports one end; without a preceding *OPC nothing is set.
void Interpreter::OperationEnded() {
  if (opcArmed_) eventStatus |= kOperationComplete;
  opcArmed_ = false;
}

// Also drops the rest of a line that was still waiting, with its replies. The enable masks and
// transition filters carry over to the new connection.
void Interpreter::NewConnection() {
  errors_.Clear();
  eventStatus = 0;
  operation.event = 0;
  questionable.event = 0;
  opcArmed_ = false;
  units_.clear();
  replies_.clear();
  fault_.reset();
  next_ = 0;
  waiting_ = false;
}

const Command* Interpreter::Find(const Unit& unit) const {
  auto match = [&](const std::vector<std::string>& nodes) -> const Command* {
    for (const Command& command : commands_) {
      const HeaderPattern pattern(command.pattern);
      if (pattern.Common() == unit.common && pattern.Matches(nodes)) return &command;
    }
    return nullptr;
  };
  // After ';' a header without ':' continues from the previous header's path.
  if (!unit.common && !unit.absolute && !path_.empty()) {
    std::vector<std::string> nodes = path_;
    nodes.insert(nodes.end(), unit.nodes.begin(), unit.nodes.end());
    // Falls through to the root when the path has no such command: after "STAT:OPER:ENAB 1", the
    // header "PTR 1" is found as STATus:OPERation:PTRansition, while "SYST:ERR?" is found from the
    // root.
    if (const Command* found = match(nodes)) return found;
  }
  return match(unit.nodes);
}

// An unknown header and a missing form both give -113, with different details: "*CLS?" is reported
// as "*CLS? is no query", "*ESR" as "*ESR is only a query".
void Interpreter::Execute(const Unit& unit, std::string& reply) {
  const Command* command = Find(unit);
  const Handler* handler = command ? (unit.query ? &command->query : &command->set) : nullptr;
  if (!handler || !*handler) {
    Fail(-113, HeaderText(unit) +
                   (command ? (unit.query ? " is no query" : " is only a query") : std::string()));
  }
  (*handler)(unit, reply);
  if (!unit.common) path_.assign(unit.nodes.begin(), unit.nodes.end() - 1);
}

// Returns true when the line is finished and false when it has to wait. While waiting, `out` is
// untouched and next_ stays at the waiting unit, so that unit is looked at again on resuming.
bool Interpreter::RunUnits(std::string& out) {
  while (next_ < units_.size()) {
    const Unit& unit = units_[next_];
    const bool opcQuery = unit.common && unit.query && MnemonicMatches("OPC", unit.nodes[0]);
    const bool wai = unit.common && !unit.query && MnemonicMatches("WAI", unit.nodes[0]);
    // With parameters the unit is in error, so it does not wait but goes on to NoParameters, which
    // refuses it with -108.
    if ((opcQuery || wai) && unit.parameters.empty() && pending_()) {
      waiting_ = true;
      return false;
    }
    std::string reply;
    try {
      if (opcQuery || wai) {
        NoParameters(unit);
        if (opcQuery) reply = "1";
      } else {
        Execute(unit, reply);
      }
    } catch (const Failure& failure) {
      Push(failure.error);
      fault_.reset();  // the rest of the line is skipped, its fault too
      // Leaves just the loop: replies gathered before the failure are still sent, so "*ESE?;FOO"
      // gives the mask and queues an error.
      break;
    }
    if (unit.query) replies_.push_back(std::move(reply));
    ++next_;
  }
  // The units before a fault have run; the fault is where the line stops.
  if (fault_) Push(*fault_);
  fault_.reset();
  // A line without replies sends nothing, not even a line end. Two queries answering 1 and 0 give
  // "1;0" and one '\n'.
  if (!replies_.empty()) {
    for (std::size_t i = 0; i < replies_.size(); ++i) {
      if (i > 0) out += ';';
      out += replies_[i];
    }
    out += '\n';
  }
  units_.clear();
  replies_.clear();
  next_ = 0;
  waiting_ = false;
  return true;
}

// Starts from the root path and overwrites the stored units, so a waiting line must be finished
// through Resume first or its remainder is lost. The result means the same as that of RunUnits.
bool Interpreter::Run(std::string_view line, std::string& out) {
  ParsedLine parsed = ParseLine(line);
  units_ = std::move(parsed.units);
  fault_ = parsed.fault;
  replies_.clear();
  path_.clear();
  next_ = 0;
  return RunUnits(out);
}

// Returns true when no line was waiting and false while the operation is still pending. A resumed
// line can stop again at a later *OPC? or *WAI, so a caller has to look at the result each time.
bool Interpreter::Resume(std::string& out) {
  if (!waiting_ || pending_()) return !waiting_;
  waiting_ = false;
  return RunUnits(out);
}

void ExpectParameters(const Unit& unit, std::size_t least, std::size_t most) {
  if (unit.parameters.size() < least) Fail(-109);
  if (unit.parameters.size() > most) Fail(-108);
}

// The suffix must equal a listed one exactly, and its factor scales the number: with a factor of
// 1000, 2 gives 2000. A number without suffix is taken as it is, and with an empty list any suffix
// is refused with -131.
double NumberOf(const Parameter& parameter,
                const std::vector<std::pair<std::string, double>>& multipliers) {
  if (parameter.kind != Parameter::Kind::Number) Fail(-104, "a number is expected");
  if (parameter.suffix.empty()) return parameter.number;
  for (const auto& [suffix, factor] : multipliers) {
    if (suffix == parameter.suffix) return parameter.number * factor;
  }
  Fail(-131, parameter.suffix);
}

// A number other than 0 or 1 is an illegal value (-224); a number with a suffix has the wrong type
// (-104).
bool BooleanOf(const Parameter& parameter) {
  if (parameter.kind == Parameter::Kind::Number && parameter.suffix.empty()) {
    if (parameter.number == 0) return false;
    if (parameter.number == 1) return true;
    Fail(-224, "ON, OFF, 1 or 0");
  }
  if (parameter.kind != Parameter::Kind::Keyword) Fail(-104, "ON, OFF, 1 or 0");
  if (parameter.text == "ON") return true;
  if (parameter.text == "OFF") return false;
  Fail(-224, "ON, OFF, 1 or 0");
}

// Returns the index of the first mnemonic that fits. The names are collected on the way for the
// message, which is needed when none fits: "NORMal" and "INVerted" give "give NORM or INV".
std::size_t ChoiceOf(const Parameter& parameter, const std::vector<std::string>& mnemonics) {
  std::string names;
  for (std::size_t i = 0; i < mnemonics.size(); ++i) {
    if (parameter.kind == Parameter::Kind::Keyword &&
        MnemonicMatches(mnemonics[i], parameter.text)) {
      return i;
    }
    names += (i == 0 ? "" : i + 1 == mnemonics.size() ? " or " : ", ") + ShortForm(mnemonics[i]);
  }
  Fail(parameter.kind == Parameter::Kind::Keyword ? -224 : -104, "give " + names);
}

// Mnemonics carry their optional letters in lower case, so dropping those leaves the short form:
// "PTRansition" gives "PTR". Digits stay.
std::string ShortForm(std::string_view mnemonic) {
  std::string shortForm;
  for (const char c : mnemonic) {
    if (!std::islower(static_cast<unsigned char>(c))) shortForm += c;
  }
  return shortForm;
}

// Whole numbers below 1e15 appear as integers, and the limit keeps the cast within the range of
// long long. Others get nine decimals and an exponent: 0.5 gives "5.000000000E-01".
std::string NumberText(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.9E", value);
  return text;
}

// After '#' comes the number of digits in the length, then the length, then the bytes unchanged:
// "hello" gives "#15hello", and 1024 bytes start with "#41024". The reader counts bytes, so they
// may contain line ends.
std::string DefiniteBlock(std::string_view bytes) {
  const std::string length = std::to_string(bytes.size());
  std::string block = "#" + std::to_string(length.size()) + length;
  block.append(bytes);
  return block;
}

}  // namespace scpi
