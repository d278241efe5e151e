// Starting other programs. A child never keeps this process's access to the card's ports:
// ioperm grants survive fork and exec, so each child gives them up before it runs the program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace card {

// The folder of the running executable; empty when /proc/self/exe cannot be read.
std::filesystem::path ProgramFolder();

// A program name resolved as a shell does: a name with a slash as it is, else the first
// executable of that name along PATH; empty when there is none.
std::string FindProgram(const std::string& name);

// Starts `program` (a path) with `arguments`, sharing stdin, stdout and stderr. Returns the
// child's pid, to be waited for by the caller, or -1 with errno set when it could not be
// started (ENOENT when the program is missing).
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// As above, with the child's stdout and stderr on `output` (a descriptor this process keeps).
// The child is sent SIGTERM when this process's calling thread ends, even by SIGKILL, so that
// it never outlives what it serves.
pid_t StartCompanion(const std::string& program, const std::vector<std::string>& arguments,
                     int output);

// Starts `program` as a grandchild that no longer belongs to this process (it is never left here
// as a zombie) and returns once it has exited or `bound` has passed; a program still running
// then goes on by itself. Whether it started is not examined.
void RunDetached(const std::string& program, const std::vector<std::string>& arguments,
                 std::chrono::milliseconds bound);

}  // namespace card
