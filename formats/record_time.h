// When a record was taken, as the record formats and the measurements log write it: ISO 8601
// with milliseconds and the local offset ("2026-12-16T12:50:10.123+01:00").
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace formats {

// Milliseconds in 64 bits: the system clock's nanoseconds end in 2262.
using TakenAt = std::chrono::sys_time<std::chrono::milliseconds>;

// The times every format can write and read back: years 1 to 9999 (UTC).
inline constexpr TakenAt kEarliestTakenAt{std::chrono::milliseconds(-62135596800000)};
inline constexpr TakenAt kLatestTakenAt{std::chrono::milliseconds(253402300799999)};
bool Writable(TakenAt time);

// The clock's time to the millisecond (floored, also before 1970); nothing out of range.
std::optional<TakenAt> TakenAtOf(std::chrono::system_clock::time_point time);

// In local time, or in UTC where the local year would leave 1..9999. Any time gives a text;
// only a Writable one reads back.
std::string IsoTimeOf(TakenAt time);
std::string IsoTimeOf(std::chrono::system_clock::time_point time);
// Nothing for a text that is no such time; a time outside the writable years is left out too,
// with a notice saying so.
std::optional<TakenAt> TakenAtOf(const std::string& text, std::vector<std::string>& notices);
// The same from a count of milliseconds since 1970 (Qt's).
std::optional<TakenAt> TakenAtOfMs(long long ms, std::vector<std::string>& notices);

}  // namespace formats
