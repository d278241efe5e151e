/*
 * Combines two channels given in counts, sample by sample, into one trace, and takes its levels,
 * its summary text and a column for a saved record from that. MathOf does the arithmetic and
 * settles whether the result is in volts or counts; the chart's version and the saved column both
 * go through it, so they share its rules on units and length. Nothing is kept between calls.
 */
#include "traces/math_trace.h"

#include <algorithm>
#include <cmath>

#include "measurements/units.h"

namespace traces {

// These texts are more than labels: MathOperationNamed matches against them, and they head the
// summary and name the saved column. Changing one changes which names are accepted.
const char* NameOf(MathOperation operation) {
  switch (operation) {
    case MathOperation::Difference:
      return "INP1 - INP2";
    case MathOperation::Sum:
      return "INP1 + INP2";
    case MathOperation::Product:
      return "INP1 x INP2";
    case MathOperation::ReverseDifference:
      return "INP2 - INP1";
    case MathOperation::Inp1Ac:
      return "INP1 AC";
    case MathOperation::Inp2Ac:
      return "INP2 AC";
  }
  return "";
}

// The match is exact, case and spaces included. The short words cover three operations; the
// reverse difference and the AC parts answer only to their full text.
std::optional<MathOperation> MathOperationNamed(const std::string& name) {
  for (const MathOperation operation : kMathOperations) {
    if (name == NameOf(operation)) return operation;
  }
  if (name == "difference") return MathOperation::Difference;
  if (name == "sum") return MathOperation::Sum;
  if (name == "product") return MathOperation::Product;
  return std::nullopt;
}

std::string MathTrace::UnitText() const {
  const std::string unit = volts ? "V" : "counts";
  return operation == MathOperation::Product ? unit + "^2" : unit;
}

std::string MathTrace::ShownUnitText() const {
  const std::string unit = volts ? "V" : "kody";
  return operation == MathOperation::Product ? unit + "^2" : unit;
}

std::optional<MathLevels> LevelsOf(const MathTrace& trace) {
  const std::vector<double>& values = trace.values;
  // Without this the lines below would dereference the end iterator and divide by zero.
  if (values.empty()) return std::nullopt;
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  // The RMS is of the values as they stand, mean included: for 1 and 3 the mean is 2 and the RMS
  // is sqrt(10 / 2), about 2.236. On an AC trace the mean is already gone, so there it measures
  // the AC part alone.
  double sum = 0, squares = 0;
  for (const double v : values) {
    sum += v;
    squares += v * v;
  }
  const double n = static_cast<double>(values.size());
  return MathLevels{*lowest, *highest, sum / n, std::sqrt(squares / n)};
}

namespace {

// An empty channel gives 0 instead of 0 / 0, which would be NaN.
double MeanOf(std::span<const double> values) {
  double sum = 0;
  for (const double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// One channel less its mean: its AC part, in its own unit.
MathTrace AcPartOf(MathOperation operation, std::span<const double> channel,
                   const measurements::ValueUnit& unit) {
  MathTrace trace;
  trace.operation = operation;
  trace.volts = unit.volts();
  const double scale = trace.volts ? unit.perCount : 1;
  // The mean is taken in counts and the scale applied to the difference: 10 and 14 counts at 0.5 V
  // per count have mean 12 and become -1 V and +1 V.
  const double mean = MeanOf(channel);
  trace.values.resize(channel.size());
  for (std::size_t i = 0; i < channel.size(); ++i) trace.values[i] = (channel[i] - mean) * scale;
  return trace;
}

}  // namespace

MathTrace MathOf(MathOperation operation, std::span<const double> inp1,
                 std::span<const double> inp2, const measurements::ValueUnit& unit1,
                 const measurements::ValueUnit& unit2) {
  // The AC parts leave before the two channels are compared, so the other channel's unit and
  // length have no effect on them.
  if (operation == MathOperation::Inp1Ac) return AcPartOf(operation, inp1, unit1);
  if (operation == MathOperation::Inp2Ac) return AcPartOf(operation, inp2, unit2);
  MathTrace trace;
  trace.operation = operation;
  // Both channels must be calibrated for volts. If one is not, both scales fall to 1 and the
  // calibrated one is taken in counts too, so volts are never added to counts.
  trace.volts = unit1.volts() && unit2.volts();
  const double scale1 = trace.volts ? unit1.perCount : 1;
  const double scale2 = trace.volts ? unit2.perCount : 1;
  // The shorter channel sets the length; if either is empty, so is the trace.
  const std::size_t n = std::min(inp1.size(), inp2.size());
  trace.values.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = inp1[i] * scale1;
    const double b = inp2[i] * scale2;
    // Both factors are already scaled, so a product of volts comes out in V squared: 2 V times 3 V
    // gives 6.
    trace.values[i] = operation == MathOperation::Difference          ? a - b
                      : operation == MathOperation::ReverseDifference ? b - a
                      : operation == MathOperation::Sum               ? a + b
                                                                      : a * b;
  }
  return trace;
}

MathTrace MathOnCountsScale(MathOperation operation, std::span<const double> inp1,
                            std::span<const double> inp2) {
  MathTrace trace = MathOf(operation, inp1, inp2, {}, {});
  if (operation == MathOperation::Product) {
    // Brings the product back to one channel's range: 2048 x 2048 gives 2048, and 1024 x 1024
    // gives 512, a quarter of full scale. Sums and differences are left undivided and can reach
    // past it.
    for (double& value : trace.values) value /= kProductFullScale;
  }
  return trace;
}

std::string SummaryText(const MathTrace& trace) {
  std::string text = std::string(NameOf(trace.operation)) + " [" + trace.ShownUnitText() + "]";
  // An empty trace has no levels, and the text ends after its heading line.
  if (const auto levels = LevelsOf(trace)) {
    const auto number = [](double value) { return measurements::NumberText(value, 6); };
    text += "\nminimum " + number(levels->minimum) + ", maksimum " + number(levels->maximum) +
            "\nsrednia " + number(levels->mean) + ", RMS " + number(levels->rms);
  }
  return text;
}

void AddMathColumn(formats::RecordData& record, const formats::ChannelUnits& units,
                   MathOperation operation) {
  // Worked out from the record's own channels, which stay as they are. The column is appended, so
  // a second call adds a second one.
  const MathTrace written = MathOf(operation, record.inp1, record.inp2, units[0], units[1]);
  record.derived.push_back({NameOf(written.operation), written.UnitText(), written.values});
}

}  // namespace traces
