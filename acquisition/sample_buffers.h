// The two channels' sample buffers.
#pragma once

#include <array>
#include <cstdint>

namespace acquisition {

inline constexpr std::size_t kBufferLength = 32768;

// Index i of both arrays belongs to the same sample instant. Entries beyond the last record
// keep what an earlier, longer record left there; all are 0 at start.
struct SampleBuffers {
  std::array<std::int32_t, kBufferLength> Inp1{};
  std::array<std::int32_t, kBufferLength> Inp2{};
};

}  // namespace acquisition
