/*
 * Holds the tables behind the length and rate codes and translates codes to texts, counts and
 * rates, and rates back to codes. The two rate arrays share one index, so they must change
 * together. Lookups by code throw std::out_of_range outside the table, while the reverse ones
 * return nothing.
 */
#include "card/control_word.h"

#include <cmath>

#include <array>
#include <cstdio>

namespace card {
namespace {

// Codes 2 and 3 share the last index 32767; they differ in the samples kept after the trigger,
// 28672 against 32768.
constexpr std::array<LengthRow, 4> kLengthRows{{
    {511, "256B", "Pokazujemy 512 probek"},
    {1023, "512B", "Pokazujemy 1k probek"},
    {32767, "28kB", "Pokazujemy 32k probek"},
    {32767, "32kB", "Pokazujemy 32k probek"},
}};

constexpr std::array<std::string_view, 8> kRateTexts{"50MHz", "25MHz",  "12,5MHz", "5MHz",
                                                     "1MHz",  "500kHz", "50kHz",   "1kHz"};

constexpr std::array<double, 8> kRatesHz{50e6, 25e6, 12.5e6, 5e6, 1e6, 500e3, 50e3, 1e3};

// "28kB" is 28 * 1024 samples.
constexpr std::array<std::uint32_t, 4> kPostTriggerSamples{256, 512, 28672, 32768};

}  // namespace

const LengthRow& LengthTable(int dlug) {
  return kLengthRows.at(static_cast<std::size_t>(dlug));
}

std::string_view RateText(int czest) {
  return kRateTexts.at(static_cast<std::size_t>(czest));
}

std::optional<double> RateHzOfText(std::string_view text) {
  for (std::size_t code = 0; code < kRateTexts.size(); ++code) {
    // The match is exact, decimal comma included: "12.5MHz" finds nothing.
    if (kRateTexts[code] == text) return kRatesHz[code];
  }
  return std::nullopt;
}

std::uint32_t PostTriggerSamples(int lengthCode) {
  return kPostTriggerSamples.at(static_cast<std::size_t>(lengthCode));
}

double SampleRateHz(int rateCode) {
  return kRatesHz.at(static_cast<std::size_t>(rateCode));
}

std::optional<int> RateCodeOfHz(double hz) {
  for (std::size_t code = 0; code < kRatesHz.size(); ++code) {
    // The tolerance scales with `hz`, 1e-6 Hz at 1 kHz, so a slightly rounded rate still matches.
    if (std::fabs(kRatesHz[code] - hz) <= 1e-9 * hz) return static_cast<int>(code);
  }
  return std::nullopt;
}

std::string KonfigText(std::uint32_t konfig) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(konfig));
  return text;
}

void IssueCommand(PortIo& ports, Port cardBase, std::uint32_t konfig, CommandCode code) {
  // The code is added, not ORed, so `konfig` must not already contain one.
  ports.PortOut32(PortAt(cardBase, kControlOffset), konfig + code);
}

}  // namespace card
