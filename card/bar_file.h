// Reading the card's base address from bar.txt.
#pragma once

#include <filesystem>
#include <string>

namespace card {

// The first line of a text file: the bytes up to the first CR (an LF after it is skipped), a
// Ctrl-Z byte or the end of the file. A lone LF does not end the line. Throws RuntimeError with
// the runtime's message when the file cannot be opened or read.
std::string ReadFirstLine(const std::filesystem::path& file);

}  // namespace card
