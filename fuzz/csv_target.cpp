// libFuzzer's entry for the CSV reader (comma, semicolon, tab or space separated; any header): the
// input is the whole file.
#include <cstddef>
#include <cstdint>

#include "fuzz/record_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ReadAsRecordFile(".csv", data, size);
  return 0;
}
