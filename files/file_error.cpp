/*
 * Maps Linux error numbers to fixed message texts, with the kind of access deciding where one
 * number has two meanings.
 */
#include "files/file_error.h"

#include <cerrno>

namespace files {

std::string FileErrorMessage(int errorNumber, FileAccess access) {
  switch (errorNumber) {
    case ENOENT:
      return access == FileAccess::Read ? "File not found" : "Invalid filename";
    case ENOTDIR:
      if (access == FileAccess::Create) return "Invalid filename";
      // When reading, ENOTDIR drops to the numbered message at the end: "I/O error 20".
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return "File access denied";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EEXIST:
      return "File already exists";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      break;
  }
  return "I/O error " + std::to_string(errorNumber);
}

}  // namespace files
