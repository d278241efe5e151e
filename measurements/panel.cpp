/*
 * Builds the Polish text for one record: its measurements, then the readout of the cursors.
 * PanelText settles one pair of units, has MeasureRecord measure both channels and BlockText lay
 * out the result, and gives the same units to CursorText, so table and cursors agree. Samples and
 * value cursors stay in counts until Value multiplies them on the way into the text.
 */
#include "measurements/panel.h"

#include <cmath>
#include <cstdio>

namespace measurements {
namespace {

constexpr char kMarkerPolish[] = "znacznik wyzwolenia";

std::string Value(double counts, const ValueUnit& unit) {
  return FormatValue(counts * unit.perCount, unit.unit, Language::Polish);
}

// The channel's sample under a time cursor, when the cursor lies on the record.
std::optional<double> SampleAt(std::span<const double> x, double position) {
  // Halves round away from zero: 10.5 reads sample 11, -0.4 still reads sample 0, and -0.5 reads
  // none. The range is tested on the double, because a negative index must not reach the cast.
  const double index = std::round(position);
  if (index < 0 || index >= static_cast<double>(x.size())) return std::nullopt;
  return x[static_cast<std::size_t>(index)];
}

std::string CursorText(std::span<const double> inp1, std::span<const double> inp2,
                       const RecordFacts& facts, const std::array<ValueUnit, 2>& units,
                       const CursorPositions& cursors) {
  const double secondsPerSample = facts.sampleRateHz > 0 ? 1 / facts.sampleRateHz : 0;
  std::string text = "\nKursory\n";
  for (int k = 0; k < 2; ++k) {
    const double x = cursors.time[static_cast<std::size_t>(k)];
    text += "  t" + std::to_string(k + 1) + " = " +
            FormatValue(x * secondsPerSample, Unit::Seconds, Language::Polish, "-") + "  (probka " +
            std::to_string(static_cast<long long>(std::llround(x))) + ")";
    const auto a = SampleAt(inp1, x), b = SampleAt(inp2, x);
    // Only INP1 carries the trigger marker, so INP2 is read as usual. std::llround rounds as
    // SampleAt does, and the test against 0 comes before the cast, which would turn a negative
    // index into a huge one.
    const bool onMarker = facts.triggerMarker && a && std::llround(x) >= 0 &&
                          static_cast<std::size_t>(std::llround(x)) == *facts.triggerMarker;
    text += "   INP1: " +
            (onMarker ? std::string(kMarkerPolish)
             : a      ? Value(*a, units[0])
                      : std::string("-")) +
            "   INP2: " + (b ? Value(*b, units[1]) : std::string("-")) + "\n";
  }
  const double dt = std::fabs(cursors.time[1] - cursors.time[0]) * secondsPerSample;
  // dt is 0 when the cursors coincide and also when the rate is unknown; 1/dt is then left empty
  // and shown as "-".
  text += "  dt = " + FormatValue(dt, Unit::Seconds, Language::Polish, "-") + "   1/dt = " +
          FormatValue(dt > 0 ? std::optional<double>(1 / dt) : std::nullopt, Unit::Hertz,
                      Language::Polish, "-") +
          "\n";
  for (int k = 0; k < 2; ++k) {
    const double y = cursors.value[static_cast<std::size_t>(k)];
    text += "  v" + std::to_string(k + 1) + " = " + Value(y, units[0]);
    if (units[0].volts() || units[1].volts()) text += " (INP1), " + Value(y, units[1]) + " (INP2)";
    text += "\n";
  }
  // Units are a plain factor without an offset, so a difference of counts converts just as a level
  // does.
  const double dv = std::fabs(cursors.value[1] - cursors.value[0]);
  text += "  dv = " + Value(dv, units[0]);
  if (units[0].volts() || units[1].volts()) text += " (INP1), " + Value(dv, units[1]) + " (INP2)";
  return text + "\n";
}

}  // namespace

std::string PanelText(std::span<const double> inp1, std::span<const double> inp2,
                      const RecordFacts& facts, const Calibration& calibration,
                      const std::optional<CursorPositions>& cursors) {
  const std::array<ValueUnit, 2> units =
      facts.units.value_or(UnitsFor(calibration, facts.inputRange));
  const RecordReport report =
      MeasureRecord(inp1, inp2, facts.sampleRateHz, units, facts.triggerMarker);
  std::string text = BlockText(
      report,
      {"Rekord z " + facts.capturedAt,
       "Czestotliwosc probkowania " + facts.rateText + ", " + std::to_string(facts.samples) +
           " probek, zakres nap. wej. " + (facts.inputRange ? "wlaczony" : "wylaczony"),
       units[0].volts() ? "Wartosci w woltach (kalibracja)" : "Wartosci w kodach przetwornika", ""},
      Language::Polish);
  if (cursors) text += CursorText(inp1, inp2, facts, units, *cursors);
  return text;
}

}  // namespace measurements
