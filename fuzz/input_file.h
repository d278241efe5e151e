// The fuzzer's input as a file: every reader takes a path, and the extension chooses the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

// One file in memory for the process (a memfd: a file on disk, rewritten for every input, would
// cost the file system's flush each time), reached through a link named "input" with the
// extension in a folder of its own under the temporary folder, removed at exit.
class InputFile {
 public:
  // "input" with `extension` (".csv").
  explicit InputFile(const std::string& extension);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The file's name, the file now holding exactly these bytes.
  const std::filesystem::path& Hold(const std::uint8_t* data, std::size_t size);

 private:
  int fd_ = -1;
  std::filesystem::path folder_, link_;
};

}  // namespace fuzz
