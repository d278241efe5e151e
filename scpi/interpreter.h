// An IEEE 488.2 instrument's message exchange: a line of units run in order against a command
// table, the replies of its queries joined by ';' in one line, errors queued with their SCPI
// codes, the status byte and registers, and the common and SYSTem/STATus commands every
// instrument has. The instrument adds its own commands and *IDN?, *RST, *TST?.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/error_queue.h"
#include "scpi/parser.h"

namespace scpi {

// A command of the table: its header pattern, and what it does as a command and as a query
// (either may be empty). A handler reads unit.parameters, puts a query's answer (without LF)
// into `reply`, and throws Failure (scpi::Fail) for an error; the rest of its line is skipped.
using Handler = std::function<void(const Unit& unit, std::string& reply)>;
struct Command {
  std::string pattern;  // "ACQuire:SRATe", "INITiate[:IMMediate]", "*IDN"
  Handler set{};
  Handler query{};
};

class Interpreter {
 public:
  // `pending`: whether an overlapped operation (INIT) is still running; *OPC?, *WAI and *OPC
  // wait for it.
  Interpreter(std::vector<Command> commands, std::function<bool()> pending);

  // Runs one line (no LF); the reply line, if any, is appended to `out` with its LF. False when
  // the line waits in *OPC? or *WAI for the operation: call Resume when it has ended.
  bool Run(std::string_view line, std::string& out);
  bool Resume(std::string& out);
  bool Waiting() const { return waiting_; }

  // The operation has ended: a *OPC given meanwhile sets the operation-complete bit.
  void OperationEnded();
  // A new connection: an empty queue, no event pending, no line waiting (settings stay).
  void NewConnection();

  // Queues an error and sets its event bit; e.g. -363 for a line too long.
  void Push(const Error& error);
  ErrorQueue& Errors() { return errors_; }

  StatusRegister operation, questionable;  // STATus:OPERation and STATus:QUEStionable
  std::uint8_t StatusByte() const;
  std::uint8_t eventStatus = 0, eventEnable = 0, serviceEnable = 0;  // *ESR, *ESE, *SRE

 private:
  void Execute(const Unit& unit, std::string& reply);
  bool RunUnits(std::string& out);
  const Command* Find(const Unit& unit) const;

  std::vector<Command> commands_;
  std::function<bool()> pending_;
  ErrorQueue errors_;
  bool opcArmed_ = false;
  // The line in hand: its units, the next to run, the replies so far and the header path the
  // next relative header continues from.
  std::vector<Unit> units_;
  std::size_t next_ = 0;
  std::vector<std::string> replies_;
  std::vector<std::string> path_;
  std::optional<Error> fault_;  // where the line in hand cannot be read on
  bool waiting_ = false;
};

// Parameters and replies, for handlers.
// The unit has from `least` to `most` parameters, else -109 or -108.
void ExpectParameters(const Unit& unit, std::size_t least, std::size_t most);
// A number; `multipliers` lists the suffixes taken with their factors ({"HZ", 1}, {"KHZ", 1e3}).
// A keyword or string: -104; another suffix: -131.
double NumberOf(const Parameter& parameter,
                const std::vector<std::pair<std::string, double>>& multipliers = {});
// ON, OFF, 1 or 0; -104 for another kind, -224 for another value.
bool BooleanOf(const Parameter& parameter);
// The index of the mnemonic ("CHANnel1", "IMMediate") the keyword names in short or long form;
// -104 for a number or string, -224 naming the choices for another keyword.
std::size_t ChoiceOf(const Parameter& parameter, const std::vector<std::string>& mnemonics);
// The short form of a mnemonic, as queries answer ("CHAN1" of "CHANnel1").
std::string ShortForm(std::string_view mnemonic);
// A number as SCPI writes one: NR1 for whole values that fit, else NR3 with 9 digits.
std::string NumberText(double value);
// An IEEE 488.2 definite-length block: '#', the count of length digits, the length, the bytes.
std::string DefiniteBlock(std::string_view bytes);

}  // namespace scpi
