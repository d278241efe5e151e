// libFuzzer's entry for the results file reader (this program's own .txt, and anything without a
// known extension): the input is the whole file.
#include <cstddef>
#include <cstdint>

#include "fuzz/record_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ReadAsRecordFile(".txt", data, size);
  return 0;
}
