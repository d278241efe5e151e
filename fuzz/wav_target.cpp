// libFuzzer's entry for the WAV reader (any file libsndfile decodes: WAV of any coding, Wave64 and
// the rest): the input is the whole file.
#include <cstddef>
#include <cstdint>

#include "fuzz/record_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ReadAsRecordFile(".wav", data, size);
  return 0;
}
