// The program's one error type and the rules that turn failures into the operator's messages.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace card {

// A failure reported to the operator with the runtime's message, raised where it happens and
// shown by the window's error box.
class RuntimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kPrivilegedInstruction[] = "Privileged instruction";

// What the program was doing with a file when the system refused it.
enum class FileAccess {
  Read,    // opening or reading an existing file (bar.txt)
  Create,  // creating or writing a file (the results file)
};

// The runtime's message for a Linux error number:
//   ENOENT            read: "File not found"; create: "Invalid filename" (a folder is missing)
//   ENOTDIR           create: "Invalid filename" (a part of the path is not a folder)
//   EACCES, EPERM, EROFS, EISDIR          "File access denied"
//   EMFILE, ENFILE                        "Too many open files"
//   ENOSPC, EDQUOT                        "Disk full"
//   anything else n                       "I/O error n"
std::string FileErrorMessage(int errorNumber, FileAccess access);

// The error box's text: a period is added when the last byte sorts after '.'.
std::string WithFinalPeriod(std::string_view message);

// The application's title from the program file's path: the name without its folder and
// without everything from its first dot, every character after the first in lower case.
std::string ApplicationTitle(std::string_view programPath);

}  // namespace card
