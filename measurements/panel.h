// The text of the measurement window: the record's numbers and the cursors' readout.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "measurements/report.h"
#include "measurements/units.h"

namespace measurements {

// What the panel shows of a record besides its samples.
struct RecordFacts {
  std::string capturedAt;  // as the window writes a time
  double sampleRateHz = 0;
  std::string rateText;
  std::uint32_t samples = 0;
  bool inputRange = false;
  std::optional<std::size_t> triggerMarker;  // INP1's sample the card marked the trigger with
  // The record's own units, instead of the calibration's (a played file that names them).
  std::optional<std::array<ValueUnit, 2>> units;
};

// The two time cursors (sample index on the chart's x axis) and the two value cursors (counts).
struct CursorPositions {
  std::array<double, 2> time{};
  std::array<double, 2> value{};
};

// The measurements of both channels, in the calibration's units, under a heading with the
// record's time and rate; then, when `cursors` are given, each cursor's position, delta t,
// 1/delta t, delta value and both channels' values at each time cursor. In Polish.
// Counts with fractions (an average of records) are measured and shown as they are.
std::string PanelText(std::span<const double> inp1, std::span<const double> inp2,
                      const RecordFacts& facts, const Calibration& calibration,
                      const std::optional<CursorPositions>& cursors);

}  // namespace measurements
