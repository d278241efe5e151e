/*
 * Measures a record's two channels and writes the result as a text table or as CSV fields.
 * MeasureRecord pairs the measurements with the channels' units in a RecordReport; BlockText,
 * CsvColumns and CsvValues then walk the same Rows table, which fixes the names, kinds and order.
 * Levels stay in counts inside the report and are scaled only in Shown, on the way out. CsvColumns
 * and CsvValues must keep the same nesting, channel first and then row, or names and values no
 * longer match.
 */
#include "measurements/report.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>

namespace measurements {
namespace {

enum class Kind { Value, Time, Frequency, Percent, Count, Flag };

// One line of the text table, and one CSV column for each channel. `get` returns the value as
// measured, empty when there is none; `kind` decides its unit and whether it is written as a
// number or a word.
struct Row {
  const char* english;
  const char* polish;
  Kind kind;
  std::function<std::optional<double>(const ChannelMeasurements&)> get;
  // Set when the value is only a bound: the edge is faster than it ("< 3 us").
  bool ChannelMeasurements::*below = nullptr;
};

// The null test must come first: most rows have no such flag, and reading through a null member
// pointer is undefined.
bool Below(const Row& row, const ChannelMeasurements& m) {
  return row.below != nullptr && m.*row.below;
}

const std::vector<Row>& Rows() {
  // Built on the first call and shared by later ones. Moving a row moves its table line and its
  // CSV columns alike.
  static const std::vector<Row> rows{
      {"minimum", "minimum", Kind::Value, [](const auto& m) { return m.minimum; }},
      {"maximum", "maksimum", Kind::Value, [](const auto& m) { return m.maximum; }},
      {"peak-to-peak", "miedzyszczytowa", Kind::Value, [](const auto& m) { return m.peakToPeak; }},
      {"mean", "srednia", Kind::Value, [](const auto& m) { return m.mean; }},
      {"RMS", "RMS", Kind::Value, [](const auto& m) { return m.rms; }},
      {"AC RMS", "RMS AC", Kind::Value, [](const auto& m) { return m.acRms; }},
      {"frequency", "czestotliwosc", Kind::Frequency, [](const auto& m) { return m.frequency; }},
      {"period", "okres", Kind::Time, [](const auto& m) { return m.period; }},
      {"duty cycle", "wypelnienie", Kind::Percent, [](const auto& m) { return m.dutyCycle; }},
      {"rise time", "czas narastania", Kind::Time, [](const auto& m) { return m.riseTime; },
       &ChannelMeasurements::riseBelowResolution},
      {"fall time", "czas opadania", Kind::Time, [](const auto& m) { return m.fallTime; },
       &ChannelMeasurements::fallBelowResolution},
      {"periods", "okresy", Kind::Count,
       [](const auto& m) { return std::optional<double>(m.periods); }},
      {"clipped", "przesterowany", Kind::Flag,
       [](const auto& m) { return std::optional<double>(m.clipped ? 1 : 0); }},
  };
  return rows;
}

// The unit a row's values are in; nothing for counts of periods and flags.
std::optional<Unit> UnitOf(Kind kind, const ValueUnit& unit) {
  switch (kind) {
    case Kind::Value:
      return unit.unit;
    case Kind::Time:
      return Unit::Seconds;
    case Kind::Frequency:
      return Unit::Hertz;
    case Kind::Percent:
      return Unit::Percent;
    case Kind::Count:
    case Kind::Flag:
      break;
  }
  return std::nullopt;
}

// A value in its shown unit: counts times the channel's factor for levels.
std::optional<double> Shown(const Row& row, const ChannelMeasurements& m, const ValueUnit& unit) {
  std::optional<double> value = row.get(m);
  if (value && row.kind == Kind::Value) *value *= unit.perCount;
  return value;
}

std::string Cell(const Row& row, const ChannelMeasurements& m, const ValueUnit& unit,
                 Language language) {
  const bool polish = language == Language::Polish;
  if (row.kind == Kind::Flag) return m.clipped ? (polish ? "tak" : "yes") : (polish ? "nie" : "no");
  if (row.kind == Kind::Count) return std::to_string(m.periods);
  const char* notMeasurable = polish ? "nie do zmierzenia" : "not measurable";
  const std::optional<double> value = Shown(row, m, unit);
  // UnitOf has a value here because Flag and Count, the two kinds without a unit, returned above.
  // Another kind without one would need its own return before this line.
  const std::string text = FormatValue(value, *UnitOf(row.kind, unit), language, notMeasurable);
  return value && Below(row, m) ? "< " + text : text;
}

std::string Padded(std::string text, std::size_t width) {
  // Text as wide as the column or wider comes back unchanged, with no space after it, so a row
  // name of 18 characters would touch the INP1 value.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

RecordReport MeasureRecord(std::span<const std::int32_t> inp1, std::span<const std::int32_t> inp2,
                           double sampleRateHz, const std::array<ValueUnit, 2>& units,
                           std::optional<std::size_t> inp1Marker) {
  return {{Measure(inp1, sampleRateHz, inp1Marker), Measure(inp2, sampleRateHz)}, units};
}

namespace {

// A channel of whole counts (every record the card takes) measured by the integer sums, which
// are faster; one with fractions as it is.
ChannelMeasurements MeasureValues(std::span<const double> values, double sampleRateHz,
                                  std::optional<std::size_t> marker) {
  std::vector<std::int32_t> counts;
  counts.reserve(values.size());
  for (const double value : values) {
    // One fraction sends the whole channel to the double overload: 12, 13, 12.5 leaves at the
    // third value. The limit of 1e9 keeps the cast below within std::int32_t, which ends at
    // 2147483647. NaN leaves here too, being unequal to itself, and infinity by the limit.
    if (value != std::round(value) || std::fabs(value) > 1e9) {
      return Measure(values, sampleRateHz, marker);
    }
    counts.push_back(static_cast<std::int32_t>(value));
  }
  return Measure(counts, sampleRateHz, marker);
}

}  // namespace

RecordReport MeasureRecord(std::span<const double> inp1, std::span<const double> inp2,
                           double sampleRateHz, const std::array<ValueUnit, 2>& units,
                           std::optional<std::size_t> inp1Marker) {
  return {{MeasureValues(inp1, sampleRateHz, inp1Marker), MeasureValues(inp2, sampleRateHz, {})},
          units};
}

std::string BlockText(const RecordReport& report, const std::vector<std::string>& heading,
                      Language language) {
  std::string text;
  for (const std::string& line : heading) text += line + "\n";
  text += Padded("", 18) + Padded("INP1", 22) + "INP2\n";
  for (const Row& row : Rows()) {
    text += Padded(language == Language::Polish ? row.polish : row.english, 18);
    text += Padded(Cell(row, report.channels[0], report.units[0], language), 22);
    text += Cell(row, report.channels[1], report.units[1], language) + "\n";
  }
  return text;
}

std::vector<std::string> CsvColumns(const RecordReport& report) {
  std::vector<std::string> columns;
  for (int channel = 0; channel < 2; ++channel) {
    const std::string name = channel == 0 ? "INP1 " : "INP2 ";
    for (const Row& row : Rows()) {
      // The unit comes from this report, so these names fit the values of another report only if
      // its units are the same.
      const auto unit = UnitOf(row.kind, report.units[static_cast<std::size_t>(channel)]);
      columns.push_back(name + row.english +
                        (unit ? std::string(" [") + SymbolOf(*unit) + "]" : ""));
    }
  }
  return columns;
}

std::vector<std::string> CsvValues(const RecordReport& report) {
  std::vector<std::string> values;
  for (std::size_t channel = 0; channel < 2; ++channel) {
    const ChannelMeasurements& m = report.channels[channel];
    for (const Row& row : Rows()) {
      if (row.kind == Kind::Flag) {
        values.emplace_back(m.clipped ? "yes" : "no");
        continue;
      }
      const std::optional<double> value = Shown(row, m, report.units[channel]);
      if (!value) {
        // The empty field holds the place, so that the values after it stay under their own
        // columns.
        values.emplace_back();
        continue;
      }
      // A bound keeps its column a number to read, with what it bounds in front.
      values.push_back((Below(row, m) ? "<" : "") + CsvNumber(*value));
    }
  }
  return values;
}

std::string CsvNumber(double value) {
  // Whatever the process's locale: a point before the decimals.
  char text[32];
  // At most nine significant digits, with an exponent for very small or large values: 0.000003
  // gives 3e-06. That fits in 32 characters whatever the value, and since to_chars writes no
  // terminating null, end.ptr marks the end.
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
  return std::string(text, end.ptr);
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& field = fields[i];
    // A field with a comma, quote or line break is put in quotes and its own quotes are doubled,
    // so that it reads back as one field: a,"b" becomes "a,""b""".
    if (field.find_first_of(",\"\n\r") == std::string::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (const char c : field) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

}  // namespace measurements
