// The SCPI error queue and the IEEE 488.2 status registers.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace scpi {

// An error as SYST:ERR? gives it: the standard's code and text, and what this instrument adds
// after a ';' ("-224,"Illegal parameter value; the card's rates: ..."").
struct Error {
  int code = 0;
  std::string detail;
};

// The standard's text for `code` ("Undefined header"); "Error" for a code it does not know.
std::string TextOf(int code);
// `error` as SYST:ERR? answers: -113,"Undefined header" (quotes inside doubled).
std::string ReplyOf(const Error& error);

// What a command throws to put an error in the queue; the rest of its line is skipped.
struct Failure {
  Error error;
};
[[noreturn]] void Fail(int code, std::string detail = "");

// 16 errors at most; one more replaces the last with -350 "Queue overflow" and later ones are
// lost until the queue is read.
class ErrorQueue {
 public:
  static constexpr std::size_t kDepth = 16;
  void Push(const Error& error);
  // The oldest error, taken out; 0,"No error" when there is none.
  Error Next();
  std::size_t Count() const { return errors_.size(); }
  void Clear() { errors_.clear(); }

 private:
  std::deque<Error> errors_;
};

// A register of the SCPI status system: a condition, its event latched on the transitions
// the transition filters pass (rising by default), read and cleared, and an enable mask.
struct StatusRegister {
  std::uint16_t condition = 0, event = 0, enable = 0;
  std::uint16_t positive = 0x7FFF, negative = 0;  // the transition filters
  void SetCondition(std::uint16_t now);
  bool Summary() const { return (event & enable) != 0; }
  std::uint16_t TakeEvent() {
    const std::uint16_t taken = event;
    event = 0;
    return taken;
  }
};

// The standard event status register's bits (*ESR?).
enum EventBit : std::uint8_t {
  kOperationComplete = 1 << 0,
  kQueryError = 1 << 2,
  kDeviceError = 1 << 3,
  kExecutionError = 1 << 4,
  kCommandError = 1 << 5,
};
// The status byte's bits (*STB?).
enum StatusBit : std::uint8_t {
  kErrorAvailable = 1 << 2,
  kQuestionableSummary = 1 << 3,
  kEventSummary = 1 << 5,
  kRequestService = 1 << 6,
  kOperationSummary = 1 << 7,
};
// The event bit an error of `code` sets: command (-1xx), execution (-2xx), device (-3xx and
// the instrument's own), query (-4xx).
std::uint8_t EventBitOf(int code);

}  // namespace scpi
