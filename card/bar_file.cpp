#include "card/bar_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "errors/runtime_error.h"

namespace card {
namespace {

// Beyond this the line cannot be anything an operator wrote; reading stops so that a file like
// /dev/zero cannot exhaust memory. What was read is still rejected as not a number.
constexpr std::size_t kLineLimit = 16u << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ReadFirstLine(const std::filesystem::path& file) {
  // O_NONBLOCK: a FIFO in the file's place reads as empty instead of waiting for a writer.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0)
    throw errors::RuntimeError(files::FileErrorMessage(errno, files::FileAccess::Read));

  std::string line;
  std::array<char, 65536> chunk;
  while (line.size() < kLineLimit) {
    const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      throw errors::RuntimeError(files::FileErrorMessage(errno, files::FileAccess::Read));
    }
    if (got == 0) break;
    const auto end = chunk.begin() + got;
    const auto stop =
        std::find_if(chunk.begin(), end, [](char c) { return c == '\r' || c == 0x1A; });
    line.append(chunk.begin(), stop);
    if (stop != end) break;
  }
  return line;
}

}  // namespace card
