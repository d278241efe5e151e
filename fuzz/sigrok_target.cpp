// libFuzzer's entry for the sigrok session reader (a zip through libzip): the input is the whole
// file.
#include <cstddef>
#include <cstdint>

#include "fuzz/record_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ReadAsRecordFile(".sr", data, size);
  return 0;
}
