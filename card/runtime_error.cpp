/*
 * Turns failures into the wording the operator sees: error numbers become messages, messages gain
 * a closing period, and the program's path becomes a title.
 */
#include "card/runtime_error.h"

#include <cerrno>

namespace card {

std::string FileErrorMessage(int errorNumber, FileAccess access) {
  switch (errorNumber) {
    case ENOENT:
      return access == FileAccess::Read ? "File not found" : "Invalid filename";
    case ENOTDIR:
      if (access == FileAccess::Create) return "Invalid filename";
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return "File access denied";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      break;
  }
  return "I/O error " + std::to_string(errorNumber);
}

std::string WithFinalPeriod(std::string_view message) {
  std::string text(message);
  // The cast makes bytes above 0x7F, as in UTF-8 text, sort after '.', so they get a period; '!'
  // sorts before it and gets none.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

std::string ApplicationTitle(std::string_view programPath) {
  const auto slash = programPath.find_last_of('/');
  std::string_view name =
      slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
  // Without a dot, find gives npos and the whole name stays; a name that starts with a dot leaves
  // an empty title.
  name = name.substr(0, name.find('.'));
  std::string title(name);
  for (std::size_t i = 1; i < title.size(); ++i) {
    const char c = title[i];
    if (c >= 'A' && c <= 'Z') title[i] = static_cast<char>(c - 'A' + 'a');
  }
  return title;
}

}  // namespace card
