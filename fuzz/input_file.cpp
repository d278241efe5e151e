#include "fuzz/input_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {
namespace {

// A file the harness cannot write is no finding of a reader's: stop at once and say why.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz input file: %s: %s\n", what.c_str(), std::strerror(errno));
  std::abort();
}

}  // namespace

InputFile::InputFile(const std::string& extension) {
  fd_ = ::memfd_create("input", MFD_CLOEXEC);
  if (fd_ < 0) Fail("memfd_create");
  std::string pattern =
      (std::filesystem::temp_directory_path() / "oscyloskop-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) Fail(pattern);
  folder_ = pattern;
  link_ = folder_ / ("input" + extension);
  // Opened through the link, the memfd is opened anew: its own offset for every reader.
  const std::string target = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd_);
  if (::symlink(target.c_str(), link_.c_str()) != 0) Fail(link_.string());
}

InputFile::~InputFile() {
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
  ::close(fd_);
}

const std::filesystem::path& InputFile::Hold(const std::uint8_t* data, std::size_t size) {
  if (::ftruncate(fd_, 0) != 0) Fail("ftruncate");
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("pwrite");
    done += static_cast<std::size_t>(n);
  }
  return link_;
}

}  // namespace fuzz
