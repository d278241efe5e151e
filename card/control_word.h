// The control word `konfig`: its fields, start value, the tables tied to the length and rate
// scroll bars, its hexadecimal display, and IssueCommand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "card/ports.h"

namespace card {

// Bits 2-3: LengthCode, samples kept after the trigger (scroll bar `dlug`).
inline constexpr unsigned kLengthShift = 2;
inline constexpr std::uint32_t kLengthMask = 0x3u << kLengthShift;
// Bits 4-6: RateCode, the sample rate (scroll bar `czest`).
inline constexpr unsigned kRateShift = 4;
inline constexpr std::uint32_t kRateMask = 0x7u << kRateShift;
// Bits 16-31: TriggerLevel, 3..252 (scroll bar `ScrollBar1`).
inline constexpr unsigned kTriggerLevelShift = 16;

// One bit per check box, set while the box is checked.
enum KonfigBit : std::uint32_t {
  kShowTrigger = 1u << 7,           // CheckBox2 "pokaz trigger"
  kExternalTrigger = 1u << 8,       // hard "triger zewnetrzny"
  kExternalEdge = 1u << 9,          // zbhard "zbocze trig. zewn."
  kLevelTrigger = 1u << 10,         // poz "wyzw. poziomem"
  kLevelEdge = 1u << 11,            // zbpoz "zbocze poziomu"
  kTriggerFromChannel2 = 1u << 12,  // kan_b "Wyzwalanie z kan 2"
  kX100 = 1u << 13,                 // x100
  kIoAsOutput = 1u << 14,           // CheckBox1 "I/O jako wy"
  kInputRange = 1u << 15,           // zakres "zakres nap. wej."
};

// The start value from the scroll bars' positions; bit 15 is set whatever `zakres` shows.
constexpr std::uint32_t StartKonfig(int scrollBar1, int czest, int dlug) {
  return kInputRange | (static_cast<std::uint32_t>(scrollBar1) << kTriggerLevelShift) |
         (static_cast<std::uint32_t>(czest) << kRateShift) |
         (static_cast<std::uint32_t>(dlug) << kLengthShift);
}

constexpr std::uint32_t WithBit(std::uint32_t konfig, KonfigBit bit, bool checked) {
  return checked ? (konfig | bit) : (konfig & ~static_cast<std::uint32_t>(bit));
}

constexpr std::uint32_t WithLengthCode(std::uint32_t konfig, int dlug) {
  return (konfig & ~kLengthMask) | (static_cast<std::uint32_t>(dlug) << kLengthShift);
}

constexpr std::uint32_t WithRateCode(std::uint32_t konfig, int czest) {
  return (konfig & ~kRateMask) | (static_cast<std::uint32_t>(czest) << kRateShift);
}

constexpr std::uint32_t WithTriggerLevel(std::uint32_t konfig, int scrollBar1) {
  return (static_cast<std::uint32_t>(scrollBar1) << kTriggerLevelShift) | (konfig & 0xFFFFu);
}

constexpr int LengthCodeOf(std::uint32_t konfig) {
  return static_cast<int>((konfig & kLengthMask) >> kLengthShift);
}
constexpr int RateCodeOf(std::uint32_t konfig) {
  return static_cast<int>((konfig & kRateMask) >> kRateShift);
}
constexpr int TriggerLevelOf(std::uint32_t konfig) {
  return static_cast<int>((konfig >> kTriggerLevelShift) & 0xFFu);
}

// A row of the length table, chosen by `dlug`'s position 0..3.
struct LengthRow {
  std::uint16_t lastIndex;
  std::string_view label11;  // beside "Ilsc probek po trig"
  std::string_view label8;   // "Pokazujemy ..."
};
const LengthRow& LengthTable(int dlug);

// The rate text for `czest`'s position 0..7 ("50MHz" .. "1kHz").
std::string_view RateText(int czest);

// The sample rate a rate text names ("12,5MHz"); nothing for a text not in the table.
std::optional<double> RateHzOfText(std::string_view text);

// What the card does with each code: samples kept after the trigger, and samples per second.
std::uint32_t PostTriggerSamples(int lengthCode);
double SampleRateHz(int rateCode);
// The code of the card's rate `hz`; nothing for a rate the card has not.
std::optional<int> RateCodeOfHz(double hz);

// `konfig` in uppercase hexadecimal, at least 6 digits ("7F8074").
std::string KonfigText(std::uint32_t konfig);

// Writes konfig + code to the control register; nothing else.
void IssueCommand(PortIo& ports, Port cardBase, std::uint32_t konfig, CommandCode code);

}  // namespace card
