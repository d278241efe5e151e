/*
 * Decodes a control word into the description of a record, then derives from that description
 * where the trigger marker sits and a text key for comparing records.
 */
#include "acquisition/record_settings.h"

#include "card/control_word.h"

namespace acquisition {

RecordSettings RecordSettingsOf(std::uint32_t konfig, std::uint16_t lastIndex,
                                std::chrono::system_clock::time_point capturedAt) {
  RecordSettings s;
  s.konfig = konfig;
  s.sampleRateHz = card::SampleRateHz(card::RateCodeOf(konfig));
  s.rateText = card::RateText(card::RateCodeOf(konfig));
  s.samples = static_cast<std::uint32_t>(lastIndex) + 1;
  s.postTriggerSamples = card::PostTriggerSamples(card::LengthCodeOf(konfig));
  const bool level = (konfig & card::kLevelTrigger) != 0;
  const bool external = (konfig & card::kExternalTrigger) != 0;
  s.trigger = level && external ? TriggerSource::LevelOrExternal
              : level           ? TriggerSource::Level
              : external        ? TriggerSource::External
                                : TriggerSource::Free;
  s.levelChannel = (konfig & card::kTriggerFromChannel2) ? 2 : 1;
  s.levelFalling = (konfig & card::kLevelEdge) != 0;
  s.externalFalling = (konfig & card::kExternalEdge) != 0;
  s.triggerLevel = card::TriggerLevelOf(konfig);
  // Position 0 gives -2047, 128 gives 1 and 255 gives 2033.
  s.triggerLevelCounts = s.triggerLevel * 16 - 2047;
  s.inputRange = (konfig & card::kInputRange) != 0;
  s.capturedAt = capturedAt;
  return s;
}

std::optional<std::size_t> TriggerMarkerIndex(const RecordSettings& settings) {
  // Zero post-trigger samples would give an index one past the end, and more than the record holds
  // would wrap the unsigned subtraction below. Equal counts pass and give index 0.
  if ((settings.konfig & card::kShowTrigger) == 0 || settings.postTriggerSamples == 0 ||
      settings.postTriggerSamples > settings.samples) {
    return std::nullopt;
  }
  // For example, 2048 samples with 512 after the trigger put the marker at index 1536.
  return settings.samples - settings.postTriggerSamples;
}

std::string AlikeKey(const RecordSettings& settings) {
  // The show-trigger bit is left out, so records that differ only in it share a key.
  constexpr std::uint32_t kTriggerBits = card::kExternalTrigger | card::kExternalEdge |
                                         card::kLevelTrigger | card::kLevelEdge |
                                         card::kTriggerFromChannel2;
  // The slashes keep neighbouring numbers from running together. Edges, channel and level go in
  // whatever the trigger source, so two free-running records with different level positions get
  // different keys.
  return std::to_string(settings.sampleRateHz) + "/" + std::to_string(settings.samples) + "/" +
         std::to_string(settings.inputRange) + "/" +
         std::to_string(settings.konfig & kTriggerBits) + "/" +
         std::to_string(settings.triggerLevel);
}

}  // namespace acquisition
