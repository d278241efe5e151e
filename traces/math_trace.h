// The math trace of a record: INP1 - INP2, INP2 - INP1, INP1 + INP2, INP1 x INP2, or one
// channel's AC part (the channel less its mean over the record). In volts (V squared for the
// product) when the channels it takes are calibrated, in counts (counts squared) otherwise.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/record_data.h"
#include "measurements/units.h"

namespace traces {

enum class MathOperation { Difference, Sum, Product, ReverseDifference, Inp1Ac, Inp2Ac };

// Every operation, in the order the window offers them.
inline constexpr MathOperation kMathOperations[] = {
    MathOperation::Difference, MathOperation::ReverseDifference,
    MathOperation::Sum,        MathOperation::Product,
    MathOperation::Inp1Ac,     MathOperation::Inp2Ac};

// "INP1 - INP2", "INP2 - INP1", "INP1 + INP2", "INP1 x INP2", "INP1 AC", "INP2 AC".
const char* NameOf(MathOperation operation);
std::optional<MathOperation> MathOperationNamed(const std::string& name);

struct MathTrace {
  MathOperation operation = MathOperation::Difference;
  std::vector<double> values;
  bool volts = false;  // volts (V squared for the product), else counts (counts squared)

  // "V", "V^2", "counts" or "counts^2": as files name the unit.
  std::string UnitText() const;
  // The same as the window says it: "kody" for counts, as everywhere on the screen.
  std::string ShownUnitText() const;
};

struct MathLevels {
  double minimum = 0, maximum = 0, mean = 0, rms = 0;
};
// Nothing for an empty trace.
std::optional<MathLevels> LevelsOf(const MathTrace& trace);

// A record being saved takes the math trace shown as a column of its own: `operation` on the
// channels written beside it, so that the columns agree (the trace shown may be taken of the
// average, which the record's columns are not).
void AddMathColumn(formats::RecordData& record, const formats::ChannelUnits& units,
                   MathOperation operation);

// "INP1 - INP2 [V]" and its minimum, maximum, mean and RMS on the lines after.
std::string SummaryText(const MathTrace& trace);

// The operation on the two channels given in counts with their units. The channels it takes in
// volts: the values in volts; otherwise in counts, each channel's own.
MathTrace MathOf(MathOperation operation, std::span<const double> inp1,
                 std::span<const double> inp2, const measurements::ValueUnit& unit1,
                 const measurements::ValueUnit& unit2);

// The product of two channels on the counts' scale: full scale times full scale is full scale.
inline constexpr double kProductFullScale = 2048;
// The operation on the counts, on one channel's scale (the product divided by
// kProductFullScale): what the chart draws, and what levels relative to full scale are taken of.
MathTrace MathOnCountsScale(MathOperation operation, std::span<const double> inp1,
                            std::span<const double> inp2);

}  // namespace traces
