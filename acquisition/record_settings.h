// How a record was taken: the settings the card was started with, kept with the record so that
// its numbers (time, rate, trigger, input range) never follow controls moved since.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace acquisition {

enum class TriggerSource { Free, Level, External, LevelOrExternal };

struct RecordSettings {
  std::uint32_t konfig = 0;              // the control word the card was started with
  double sampleRateHz = 0;               // from the rate table
  std::string_view rateText;             // "1kHz", as the rate table writes it
  std::uint32_t samples = 0;             // read out and plotted: LastIndex + 1
  std::uint32_t postTriggerSamples = 0;  // kept after the trigger (the length code)
  TriggerSource trigger = TriggerSource::Free;
  int levelChannel = 1;                 // 1 or 2: the channel the level trigger watches
  bool levelFalling = false;            // the level trigger's edge
  bool externalFalling = false;         // the external trigger's edge
  int triggerLevel = 0;                 // the scroll bar's position, 0..255
  std::int32_t triggerLevelCounts = 0;  // that threshold as a sample value: position x 16 - 2047
  bool inputRange = false;              // "zakres nap. wej."
  std::chrono::system_clock::time_point capturedAt;
};

// The settings of a record read with `lastIndex` after the card was started with `konfig`.
RecordSettings RecordSettingsOf(std::uint32_t konfig, std::uint16_t lastIndex,
                                std::chrono::system_clock::time_point capturedAt);

// With "pokaz trigger" the card marks the trigger's sample with a full-scale value on channel 1:
// the sample the post-trigger samples start at, counted from the record's end. Its index in the
// record, when the record reaches back that far.
std::optional<std::size_t> TriggerMarkerIndex(const RecordSettings& settings);

// Records that may be averaged together have the same key: the same rate, length, input range
// and trigger (source, edges, channel and level).
std::string AlikeKey(const RecordSettings& settings);

}  // namespace acquisition
