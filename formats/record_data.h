// A record as the file formats carry it: both channels in converter counts and how fast they
// were sampled. The card's records are whole counts; an average of records, a math trace and
// another tool's values keep their fractions, and every format but the results file keeps them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/record_time.h"
#include "measurements/units.h"

namespace formats {

// A trace computed from the channels (the math trace), kept beside them where a format has room
// for it: a CSV column "NAME [UNIT]". Readers take the channels and leave it.
struct DerivedColumn {
  std::string name;  // "INP1 - INP2"
  std::string unit;  // "V", "V^2", "counts"
  std::vector<double> values;
};

struct RecordData {
  std::vector<double> inp1, inp2;  // counts, -2047..2048 (up to 63488 from the card)
  double sampleRateHz = 0;         // 0 when a file does not say
  // When the record was taken, when known: every format keeps it.
  std::optional<TakenAt> takenAt;
  std::vector<DerivedColumn> derived;  // one value per sample each
};

// How each channel's values are written: counts, or volts with a factor per count.
using ChannelUnits = std::array<measurements::ValueUnit, 2>;

// Why a file is not a record: where (a line, a sample number, or nothing) and what is wrong.
struct NotARecord {
  std::string where;  // "line 12", "sample 40", or empty
  std::string what;
};

}  // namespace formats
