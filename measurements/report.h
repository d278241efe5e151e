// Measurements as text: a block per record for people, a CSV line per record for tools.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "measurements/measure.h"
#include "measurements/units.h"

namespace measurements {

// Both channels of one record, and the units their values are shown in.
struct RecordReport {
  std::array<ChannelMeasurements, 2> channels;
  std::array<ValueUnit, 2> units;  // counts unless calibrated
};

// The two channels measured at the record's rate, in `units`.
// `inp1Marker`: INP1's sample the card marked the trigger with, left out.
RecordReport MeasureRecord(std::span<const std::int32_t> inp1, std::span<const std::int32_t> inp2,
                           double sampleRateHz, const std::array<ValueUnit, 2>& units = {},
                           std::optional<std::size_t> inp1Marker = std::nullopt);
// The same of counts with fractions (an average of records).
RecordReport MeasureRecord(std::span<const double> inp1, std::span<const double> inp2,
                           double sampleRateHz, const std::array<ValueUnit, 2>& units = {},
                           std::optional<std::size_t> inp1Marker = std::nullopt);

// A line per measurement with both channels side by side, after `heading` lines.
std::string BlockText(const RecordReport& report, const std::vector<std::string>& heading,
                      Language language);

// The CSV columns of both channels, each named with its unit ("INP1 frequency [Hz]"), and a
// record's values in them: plain numbers ("." for the decimal point), empty when not
// measurable, "yes" or "no" for clipped; an edge faster than the samples resolve is its bound
// after "<" ("<6e-05"), as the block shows it after "< ". Commas join them; the caller adds its
// own columns.
std::vector<std::string> CsvColumns(const RecordReport& report);
std::vector<std::string> CsvValues(const RecordReport& report);

// A number as CSV writes it: 9 significant digits, a point before the decimals.
std::string CsvNumber(double value);

// Joins fields with commas, quoting a field that holds a comma or a quote.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace measurements
