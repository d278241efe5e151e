// The card as an SCPI instrument: its command table over the session (settings, INIT, ABOR),
// the records' waveform in three formats and the measurement and spectrum engines' numbers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scpi/interpreter.h"
#include "session/acquisition_session.h"
#include "spectrum/spectrum.h"
#include "spectrum/window_function.h"
#include "tools/server/acquirer.h"
#include "traces/math_trace.h"

namespace server {

class Scope {
 public:
  // `model` is *IDN?'s second field.
  Scope(session::Session& card, int wake, std::string model);
  ~Scope();

  scpi::Interpreter& Interpreter() { return *interpreter_; }
  // Before each line and after a wake: the last record taken is the one the queries read,
  // the STAT:OPER condition follows the acquisition, a failed take is queued (-240, -241),
  // and a line waiting in *OPC? or *WAI goes on once the record is in.
  void Refresh(std::string& out);
  // A connection ended: its acquisition is abandoned, the card left idle.
  void Release();
  // SIGTERM: the same.
  void Abort() { acquirer_.Abort(); }

 private:
  std::vector<scpi::Command> Commands();
  // Whether INIT's record is still to come (*OPC?, *WAI, *OPC); once not, what the acquisition
  // left is taken in.
  bool Pending();
  // The acquisition's news: the last record pinned, the STAT:OPER condition, a failed take
  // queued. Its mode.
  Acquirer::Mode TakeIn();
  std::shared_ptr<const session::Record> LastRecord();
  void Reset();

  enum class Source { Chan1, Chan2, Math };
  enum class Format { Ascii, Real32, Uint16 };
  // The values of `source` in the record's units (volts where calibrated), as float32 sends them.
  std::vector<double> ValuesOf(const session::Record& record, Source source) const;
  std::string Preamble(const session::Record& record) const;
  std::string Data(const session::Record& record) const;
  double Measurement(const std::string& name, Source source);

  session::Session& card_;
  std::string model_;
  Acquirer acquirer_;
  session::CardSettings defaults_;  // *RST's: the window's, at a replayed file's own rate
  std::unique_ptr<scpi::Interpreter> interpreter_;
  Source source_ = Source::Chan1;
  Format format_ = Format::Ascii;
  bool swapped_ = false;  // FORM:BORD SWAP: little-endian
  traces::MathOperation math_ = traces::MathOperation::Difference;
  spectrum::WindowFunction window_ = spectrum::WindowFunction::BlackmanHarris;
  spectrum::SpectrumAnalyzer analyzer_;
  bool failed_ = false;  // a take failed since the start (*TST?)
  // The last record as Refresh found it: a line's queries all read the same record, even
  // while INIT:CONT ON takes the next.
  std::shared_ptr<const session::Record> pinned_;
  std::uint64_t pinnedCount_ = 0;
};

}  // namespace server
