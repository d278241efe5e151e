/*
 * Incoming bytes collect in one buffer and lines are cut from it at a moving offset, so a caller
 * adds bytes and then calls Next until it returns Nothing.
 */
#include "scpi/line_reader.h"

namespace scpi {

void LineReader::Add(std::string_view bytes) {
  if (discarding_) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return;
    discarding_ = false;
    bytes.remove_prefix(end + 1);
  }
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.append(bytes);
}

LineReader::Got LineReader::Next(std::string& line) {
  const std::size_t end = buffer_.find('\n', start_);
  if (end == std::string::npos) {
    // 4096 bytes and a CR may still be waiting for their LF; at 4098 unended bytes the line is
    // given up.
    if (buffer_.size() - start_ <= kMostBytes + 1) return Got::Nothing;  // room for its CR
    buffer_.clear();
    start_ = 0;
    discarding_ = true;
    return Got::Overrun;
  }
  std::size_t length = end - start_;
  if (length > 0 && buffer_[end - 1] == '\r') --length;
  const bool tooLong = length > kMostBytes;
  if (!tooLong) line.assign(buffer_, start_, length);
  start_ = end + 1;
  if (start_ > 65536) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return tooLong ? Got::Overrun : Got::Line;
}

}  // namespace scpi
