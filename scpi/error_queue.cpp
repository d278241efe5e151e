/*
 * Keeps instrument errors until they are asked for and latches changes of status bits. Code that
 * finds an error calls Fail, whose exception carries it to whoever queues it; Next then gives the
 * errors out oldest first and ReplyOf turns one into the answer's text.
 */
#include "scpi/error_queue.h"

#include <map>

namespace scpi {

std::string TextOf(int code) {
  static const std::map<int, std::string> texts{
      {0, "No error"},
      {-100, "Command error"},
      {-101, "Invalid character"},
      {-102, "Syntax error"},
      {-103, "Invalid separator"},
      {-104, "Data type error"},
      {-108, "Parameter not allowed"},
      {-109, "Missing parameter"},
      {-113, "Undefined header"},
      {-131, "Invalid suffix"},
      {-200, "Execution error"},
      {-213, "Init ignored"},
      {-221, "Settings conflict"},
      {-222, "Data out of range"},
      {-224, "Illegal parameter value"},
      {-230, "Data corrupt or stale"},
      {-231, "Data questionable"},
      {-240, "Hardware error"},
      {-241, "Hardware missing"},
      {-350, "Queue overflow"},
      {-363, "Input buffer overrun"},
      {-400, "Query error"},
  };
  const auto found = texts.find(code);
  return found != texts.end() ? found->second : "Error";
}

// The detail joins the text before the quotes are doubled, so a quote in it cannot end the string
// early: -113 with detail a"b gives -113,"Undefined header; a""b".
std::string ReplyOf(const Error& error) {
  std::string text = TextOf(error.code);
  if (!error.detail.empty()) text += "; " + error.detail;
  std::string quoted;
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return std::to_string(error.code) + ",\"" + quoted + "\"";
}

void Fail(int code, std::string detail) {
  throw Failure{{code, std::move(detail)}};
}

void ErrorQueue::Push(const Error& error) {
  if (errors_.size() < kDepth) {
    errors_.push_back(error);
  } else {
    // The 17th error overwrites the 16th, so the oldest 15 survive and the count stays at 16.
    errors_.back() = Error{-350, ""};
  }
}

Error ErrorQueue::Next() {
  if (errors_.empty()) return {};
  Error first = errors_.front();
  errors_.pop_front();
  return first;
}

// With the default filters, a change from 1 to 2 latches bit 1, which rises, and ignores bit 0,
// which falls. Latched bits stay until they are read or cleared.
void StatusRegister::SetCondition(std::uint16_t now) {
  const auto rising = static_cast<std::uint16_t>(now & ~condition);
  const auto falling = static_cast<std::uint16_t>(condition & ~now);
  event = static_cast<std::uint16_t>(event | (rising & positive) | (falling & negative));
  condition = now;
}

std::uint8_t EventBitOf(int code) {
  if (code <= -100 && code > -200) return kCommandError;
  if (code <= -200 && code > -300) return kExecutionError;
  if (code <= -400 && code > -500) return kQueryError;
  return kDeviceError;
}

}  // namespace scpi
