// Reading a text file line by line without trusting it: a line longer than a limit is not read
// further, so a file that has no line ends (/dev/zero, one huge field) costs nothing.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace results {

enum class LineRead { Line, End, TooLong };

// The next line without its '\n' (a '\r' before it stays), or End at the end of the stream, or
// TooLong once it holds `most` characters and more follow.
inline LineRead ReadBoundedLine(std::istream& in, std::string& line, std::size_t most) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  while (true) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) return line.empty() ? LineRead::End : LineRead::Line;
    if (c == '\n') return LineRead::Line;
    if (line.size() == most) return LineRead::TooLong;
    line += static_cast<char>(c);
  }
}

}  // namespace results
