// The runtime's message for a file the system refused: what the operator reads in the error box
// and the tools print.
#pragma once

#include <string>

namespace files {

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

}  // namespace files
