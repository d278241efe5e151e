/*
 * Turns error numbers into exceptions and finishes message texts.
 */
#include "errors/runtime_error.h"

#include <cerrno>

namespace errors {

void CheckFile(int errorNumber, files::FileAccess access) {
  if (errorNumber != 0) throw RuntimeError(files::FileErrorMessage(errorNumber, access));
}

std::string WithFinalPeriod(std::string_view message) {
  std::string text(message);
  // Unsigned, so bytes from 0x80 up also gain a period; "!" and ")" sort lower and don't.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace errors
