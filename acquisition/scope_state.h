// The five values the window's handlers share for the whole run: CardBase, konfig, LastIndex
// (from the card side) and the sample buffers Inp1 and Inp2.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "acquisition/record_settings.h"
#include "acquisition/sample_buffers.h"
#include "card/card_state.h"

namespace acquisition {

struct ScopeState : card::CardState, SampleBuffers {
  // How the record in the buffers was taken; empty until the loop has read one.
  std::optional<RecordSettings> record;
};

// Each channel's record in the buffers (nothing before the first record).
inline std::array<std::span<const std::int32_t>, 2> RecordSamples(const ScopeState& state) {
  const std::size_t samples =
      state.record ? std::min<std::size_t>(state.record->samples, kBufferLength) : 0;
  return {std::span<const std::int32_t>(state.Inp1.data(), samples),
          std::span<const std::int32_t>(state.Inp2.data(), samples)};
}

// The same as values, for the views that take an average of records (in fractions of a count)
// in its place.
inline std::array<std::vector<double>, 2> RecordValues(const ScopeState& state) {
  const auto [inp1, inp2] = RecordSamples(state);
  return {std::vector<double>(inp1.begin(), inp1.end()),
          std::vector<double>(inp2.begin(), inp2.end())};
}

}  // namespace acquisition
