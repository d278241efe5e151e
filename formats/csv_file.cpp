#include "formats/csv_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

#include "formats/record_time.h"
#include "formats/sample_checks.h"
#include "results/bounded_line.h"

namespace formats {
namespace {

std::string Number(double value, char decimal) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
  std::string number(text, end.ptr);
  if (decimal != '.') {
    for (char& c : number) {
      if (c == '.') c = decimal;
    }
  }
  return number;
}

// A field as RFC 4180 has it: quoted ("" stands for one quote inside), or plain; blanks
// around it are dropped. `quoted` tells which, for the decimal comma a quoted number may have.
struct Field {
  std::string text;
  bool quoted = false;
};

// The fields of a line, or nothing when a quote is left open or text follows a closing quote.
std::optional<std::vector<Field>> Split(const std::string& line, char separator) {
  std::vector<Field> fields;
  std::size_t at = 0;
  while (true) {
    Field field;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && line[at] == '"') {
      field.quoted = true;
      ++at;
      while (true) {
        if (at >= line.size()) return std::nullopt;  // the quote runs past the line
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field.text += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field.text += line[at++];
      }
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
      if (at < line.size() && line[at] != separator) return std::nullopt;
    } else {
      const std::size_t end = std::min(line.find(separator, at), line.size());
      field.text = line.substr(at, end - at);
      const auto last = field.text.find_last_not_of(" \t");
      field.text.erase(last == std::string::npos ? 0 : last + 1);
      at = end;
    }
    fields.push_back(std::move(field));
    if (at >= line.size()) return fields;
    ++at;  // the separator
  }
}

// A number in the file's decimal; a quoted field may also carry a decimal comma (a spreadsheet
// in a Polish locale quotes "0,001" in a comma-separated file). Only finite numbers count.
std::optional<double> Parse(const Field& field, char decimal) {
  std::string text = field.text;
  const bool commaInQuotes = field.quoted && decimal == '.' &&
                             text.find(',') != std::string::npos &&
                             text.find('.') == std::string::npos;
  for (char& c : text) {
    if (c == decimal || (commaInQuotes && c == ',')) c = '.';
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The step of the last digit a number is written with: 0.00125 -> 1e-5, 1.5e-06 -> 1e-7.
double Resolution(const std::string& text) {
  const auto exponentAt = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, exponentAt);
  const auto point = mantissa.find_first_of(".,");
  const int decimals =
      point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  int exponent = 0;
  if (exponentAt != std::string::npos) {
    std::from_chars(text.data() + exponentAt + 1 + (text[exponentAt + 1] == '+' ? 1 : 0),
                    text.data() + text.size(), exponent);
  }
  return std::pow(10.0, exponent - decimals);
}

// The volts per count a header names after its unit: "INP1 [V] (0.005 V/count)".
std::optional<double> FactorInHeading(const std::string& name) {
  const auto open = name.find('(');
  const auto close = name.find(" V/count)", open);
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  const std::string number = name.substr(open + 1, close - open - 1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

// At most a few dozen characters of a field in a message.
std::string Quoted(const std::string& text) {
  constexpr std::size_t kMost = 40;
  return "'" + (text.size() > kMost ? text.substr(0, kMost) + "..." : text) + "'";
}

}  // namespace

QByteArray CsvBytes(const RecordData& record, const ChannelUnits& units, CsvFlavour flavour) {
  const char separator = flavour == CsvFlavour::Comma ? ',' : ';';
  const char decimal = flavour == CsvFlavour::Comma ? '.' : ',';
  const char* end = flavour == CsvFlavour::Comma ? "\n" : "\r\n";
  // A channel in volts names its volts per count in its header, so the file reads back to its
  // counts whatever calibration is in force then: "INP1 [V] (0.005 V/count)". The factor is
  // written with a decimal point in both flavours; neither separator occurs in it.
  const auto heading = [&](std::size_t c) {
    std::string name = std::string(c == 0 ? "INP1 [" : "INP2 [") + units[c].unit + "]";
    if (units[c].volts) name += " (" + Number(units[c].perCount, '.') + " V/count)";
    return name;
  };
  // A record whose rate is unknown has no times to give: no time column.
  const bool timed = record.sampleRateHz > 0;
  // The time column names when the record was taken: "time [s] from 2026-12-16T12:50:10.123+01:00".
  const std::string timeHeading =
      std::string("time [s]") + (record.takenAt ? " from " + IsoTimeOf(*record.takenAt) : "");
  std::string text =
      (timed ? timeHeading + separator : std::string()) + heading(0) + separator + heading(1) + end;
  text.reserve(record.inp1.size() * 32);
  const double step = record.sampleRateHz > 0 ? 1 / record.sampleRateHz : 0;
  for (std::size_t i = 0; i < record.inp1.size(); ++i) {
    if (timed) text += Number(static_cast<double>(i) * step, decimal);
    for (std::size_t c = 0; c < 2; ++c) {
      const std::int32_t count = c == 0 ? record.inp1[i] : record.inp2[i];
      if (timed || c == 1) text += separator;
      text += units[c].volts ? Number(count * units[c].perCount, decimal) : std::to_string(count);
    }
    text += end;
  }
  return QByteArray::fromStdString(text);
}

std::optional<RecordData> ReadCsv(const std::filesystem::path& file,
                                  const ChannelUnits& calibration, NotARecord& why) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why.what = std::strerror(errno);
    return std::nullopt;
  }
  RecordData record;
  char separator = 0, decimal = '.';
  int timeColumn = -1, inp1Column = -1, inp2Column = -1;
  ChannelUnits units{};
  std::array<std::vector<double>, 2> unscaled;
  std::optional<TakenAt> takenAt;
  std::vector<double> times;
  std::vector<double> timeResolutions;
  std::vector<int> timeLines;
  std::string line;
  int number = 0;
  while (true) {
    const results::LineRead read = results::ReadBoundedLine(in, line, kMostLineLength);
    if (read == results::LineRead::End) break;
    ++number;
    const std::string where = "line " + std::to_string(number);
    if (read == results::LineRead::TooLong) {
      why = {where, "longer than " + std::to_string(kMostLineLength) + " characters"};
      return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (separator == 0) {
      // The first line tells the flavour; a header names the columns.
      separator = line.find(';') != std::string::npos ? ';' : ',';
      decimal = separator == ';' ? ',' : '.';
      const auto header = Split(line, separator);
      if (!header) {
        why = {where, "a quoted field is not closed where it ends"};
        return std::nullopt;
      }
      if (!Parse((*header)[0], decimal)) {
        for (std::size_t k = 0; k < header->size(); ++k) {
          const std::string& name = (*header)[k].text;
          if (name.rfind("INP1", 0) == 0) inp1Column = static_cast<int>(k);
          if (name.rfind("INP2", 0) == 0) inp2Column = static_cast<int>(k);
          if (name.rfind("time", 0) == 0) {
            timeColumn = static_cast<int>(k);
            if (const auto from = name.find(" from "); from != std::string::npos) {
              takenAt = TakenAtOf(name.substr(from + 6));
            }
          }
        }
        if (inp1Column < 0 || inp2Column < 0) {
          why = {where,
                 std::string("no column ") + (inp1Column < 0 ? "INP1" : "INP2") + " in the header"};
          return std::nullopt;
        }
        // Values in volts go back to counts with the factor the header names; without one, by
        // the rule for other tools' files (after the last line). This program's files from
        // before the factors were named ("time [s],INP1 [V],INP2 [V]") keep reading with the
        // calibration given, as they always have.
        const bool olderOwn = header->size() == 3 && (*header)[0].text == "time [s]" &&
                              (*header)[1].text.rfind("INP1 [", 0) == 0 &&
                              (*header)[2].text.rfind("INP2 [", 0) == 0;
        for (std::size_t c = 0; c < 2; ++c) {
          const std::string& name =
              (*header)[static_cast<std::size_t>(c == 0 ? inp1Column : inp2Column)].text;
          if (name.find("[V]") == std::string::npos) continue;
          const auto factor = FactorInHeading(name);
          if (factor && !UsableFactor(*factor)) {
            why = {where, "INP" + std::to_string(c + 1) + "'s factor " + Number(*factor, '.') +
                              " is no usable unit per count"};
            return std::nullopt;
          }
          if (!factor && olderOwn && calibration[c].volts) {
            units[c] = calibration[c];  // as such files have always been read
            continue;
          }
          units[c] = {factor.value_or(0), "V", true};  // 0: to be chosen from the values
        }
        continue;
      }
      // No header: [time,] INP1, INP2 by position.
      timeColumn = header->size() >= 3 ? 0 : -1;
      inp1Column = timeColumn + 1;
      inp2Column = timeColumn + 2;
    }
    const auto fields = Split(line, separator);
    if (!fields) {
      why = {where, "a quoted field is not closed where it ends"};
      return std::nullopt;
    }
    const int needed = std::max({timeColumn, inp1Column, inp2Column}) + 1;
    if (static_cast<int>(fields->size()) < needed) {
      why = {where, "a channel is missing on this line"};
      return std::nullopt;
    }
    if (record.inp1.size() == kMostSamples) {
      why = {where, "more than 32768 samples"};
      return std::nullopt;
    }
    for (std::size_t c = 0; c < 2; ++c) {
      const Field& field = (*fields)[static_cast<std::size_t>(c == 0 ? inp1Column : inp2Column)];
      const auto value = Parse(field, decimal);
      if (!value) {
        why = {where, "not a number: " + Quoted(field.text)};
        return std::nullopt;
      }
      if (units[c].volts && units[c].perCount == 0) {
        unscaled[c].push_back(*value);  // volts with no factor: counted once all are read
        (c == 0 ? record.inp1 : record.inp2).push_back(0);
        continue;
      }
      std::string problem;
      const double perCount = units[c].volts ? units[c].perCount : 1.0;
      const auto count = CountOf(*value, perCount, problem);
      if (!count) {
        why = {where, problem};
        return std::nullopt;
      }
      (c == 0 ? record.inp1 : record.inp2).push_back(*count);
    }
    if (timeColumn >= 0) {
      const Field& field = (*fields)[static_cast<std::size_t>(timeColumn)];
      const auto time = Parse(field, decimal);
      if (!time) {
        why = {where, "not a time: " + Quoted(field.text)};
        return std::nullopt;
      }
      times.push_back(*time);
      timeResolutions.push_back(Resolution(field.text));
      timeLines.push_back(number);
    }
  }
  if (record.inp1.empty()) {
    why = {"line " + std::to_string(number), "no sample line"};
    return std::nullopt;
  }
  record.takenAt = takenAt;
  // Volts that name no factor (another tool's file): one factor per channel puts its largest
  // magnitude at the converter's full scale, 2047 counts; each value is then rounded to its
  // nearest count, half a count at most from the value.
  for (std::size_t c = 0; c < 2; ++c) {
    if (unscaled[c].empty()) continue;
    double largest = 0;
    for (const double v : unscaled[c]) largest = std::max(largest, std::fabs(v));
    const double perCount = largest > 0 ? largest / 2047 : 1;
    auto& samples = c == 0 ? record.inp1 : record.inp2;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<std::int32_t>(std::lround(unscaled[c][i] / perCount));
    }
  }
  // The rate from the time column: samples after the first over the time they span, the times
  // evenly spaced within the digits they are written with.
  // All times alike (this program's files of a record whose rate was unknown): the rate stays
  // unknown.
  const bool timesAlike =
      std::all_of(times.begin(), times.end(), [&](double t) { return t == times.front(); });
  for (std::size_t i = 1; i < times.size() && !timesAlike; ++i) {
    if (times[i] <= times[i - 1]) {
      why = {"line " + std::to_string(timeLines[i]), "the time does not increase"};
      return std::nullopt;
    }
  }
  if (times.size() >= 2 && !timesAlike) {
    const double step = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
    for (std::size_t i = 1; i + 1 < times.size(); ++i) {
      const double expected = times.front() + step * static_cast<double>(i);
      const double allowed = timeResolutions[i] + 1e-9 * std::fabs(expected);
      if (std::fabs(times[i] - expected) > allowed) {
        why = {"line " + std::to_string(timeLines[i]), "the times are not evenly spaced"};
        return std::nullopt;
      }
    }
    const double rate = static_cast<double>(times.size() - 1) / (times.back() - times.front());
    // The times carry 10 significant digits: the rate is good to 9 (44100 Hz, not 44099.9999).
    const double scale = std::pow(10.0, 8 - std::floor(std::log10(rate)));
    record.sampleRateHz = std::round(rate * scale) / scale;
  }
  return record;
}

}  // namespace formats
