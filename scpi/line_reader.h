// Lines out of a byte stream: LF ends one, a CR before it is dropped, and a line longer than
// the instrument's input buffer is discarded through its LF and said once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scpi {

class LineReader {
 public:
  static constexpr std::size_t kMostBytes = 4096;  // a line's bytes, without CR LF

  void Add(std::string_view bytes);
  enum class Got { Nothing, Line, Overrun };
  // The next whole line into `line`; Overrun (once per such line) for one over kMostBytes.
  Got Next(std::string& line);
  // Bytes held that are not yet a whole line.
  std::size_t Held() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool discarding_ = false;  // in a line too long, until its LF
};

}  // namespace scpi
