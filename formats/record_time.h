// When a record was taken, as the record formats and the measurements log write it: ISO 8601
// with milliseconds and the local offset ("2026-12-16T12:50:10.123+01:00").
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace formats {

using TakenAt = std::chrono::system_clock::time_point;

std::string IsoTimeOf(TakenAt time);
// Nothing for a text that is no such time.
std::optional<TakenAt> TakenAtOf(const std::string& text);

}  // namespace formats
