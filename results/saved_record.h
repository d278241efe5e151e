// Reading back a results file this program wrote, for playing its record again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "card/ports.h"

namespace results {

struct SavedRecord {
  std::vector<card::SamplePair> samples;  // INP1 and INP2 of each sample line, in order
  std::string rateText;  // from "Czestotliwosc probkowania - 1kHz"; empty when there is none
  std::string dateText;  // from "Data pomiaru - 16.12.2026", in the writer's locale
  std::string timeText;  // from "Czas pomiaru - 12:50:10"
};

// The header line that names the record's sample rate, up to the rate's text.
inline constexpr char kRateLinePrefix[] = "Czestotliwosc probkowania - ";
inline constexpr char kDateLinePrefix[] = "Data pomiaru - ";
inline constexpr char kTimeLinePrefix[] = "Czas pomiaru - ";

// Why a file is not a results file: the line (counted from 1; 0 for the file itself) and what
// is wrong there.
struct NotARecord {
  int line = 0;
  std::string what;
};

struct ReadRecord {
  std::optional<SavedRecord> record;
  NotARecord problem;  // when there is no record
};

// The header lines are taken as they are (a UTF-8 byte-order mark first is skipped), up to the
// column heads "NR INP1 INP2" (any spacing);
// then every line that is not blank is a sample line: its number (0, 1, 2, ... in order) and two
// values a sample word can carry (-2047..63488), as integers. Lines end in LF or CR LF; the last
// may have none. At most 32768 sample lines. A file that cannot be read gives the system's
// reason on line 0; a file that ends too soon names its last line (0 when it is empty).
// A line longer than this is refused.
inline constexpr std::size_t kMostLineLength = 4096;
ReadRecord ReadSavedRecord(const std::filesystem::path& file);

}  // namespace results
