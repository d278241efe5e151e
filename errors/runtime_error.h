// The program's one error type and the rules that turn failures into the operator's messages.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "files/file_error.h"

namespace errors {

// A failure reported to the operator with the runtime's message, raised where it happens and
// shown by the window's error box.
class RuntimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kPrivilegedInstruction[] = "Privileged instruction";

// Throws RuntimeError with the runtime's message (files::FileErrorMessage) for a Linux error
// number other than 0.
void CheckFile(int errorNumber, files::FileAccess access);

// The error box's text: a period is added when the last byte sorts after '.'.
std::string WithFinalPeriod(std::string_view message);

}  // namespace errors
