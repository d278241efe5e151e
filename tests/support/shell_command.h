// Running a command line through the shell, as the tests run the real clients of the formats.
#pragma once

#include <cstdio>
#include <string>

namespace testing_support {

// The command's standard output and error together; `status` as pclose gives it.
inline std::string ShellOutput(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  status = pipe != nullptr ? ::pclose(pipe) : -1;
  return output;
}

// Whether the shell finds the program.
inline bool HasProgram(const std::string& program) {
  int status = 0;
  ShellOutput("command -v '" + program + "'", status);
  return status == 0;
}

}  // namespace testing_support
