#include "formats/csv_file.h"

#include <charconv>
#include <cstring>
#include <fstream>

#include "formats/sample_checks.h"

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

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(separator, start);
    std::string field = line.substr(start, end == std::string::npos ? end : end - start);
    const auto first = field.find_first_not_of(" \t\"");
    const auto last = field.find_last_not_of(" \t\"");
    fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

std::optional<double> Parse(std::string text, char decimal) {
  if (decimal != '.') {
    for (char& c : text) {
      if (c == decimal) c = '.';
    }
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

QByteArray CsvBytes(const RecordData& record, const ChannelUnits& units, CsvFlavour flavour) {
  const char separator = flavour == CsvFlavour::Comma ? ',' : ';';
  const char decimal = flavour == CsvFlavour::Comma ? '.' : ',';
  const char* end = flavour == CsvFlavour::Comma ? "\n" : "\r\n";
  std::string text = std::string("time [s]") + separator + "INP1 [" + units[0].unit + "]" +
                     separator + "INP2 [" + units[1].unit + "]" + end;
  text.reserve(record.inp1.size() * 32);
  const double step = record.sampleRateHz > 0 ? 1 / record.sampleRateHz : 0;
  for (std::size_t i = 0; i < record.inp1.size(); ++i) {
    text += Number(static_cast<double>(i) * step, decimal);
    for (std::size_t c = 0; c < 2; ++c) {
      const std::int32_t count = c == 0 ? record.inp1[i] : record.inp2[i];
      text += separator;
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
  std::vector<double> times;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::string where = "line " + std::to_string(number);
    if (separator == 0) {
      // The first line tells the flavour; a header names the columns.
      separator = line.find(';') != std::string::npos ? ';' : ',';
      decimal = separator == ';' ? ',' : '.';
      const auto fields = Split(line, separator);
      if (!Parse(fields[0], decimal)) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
          const std::string& name = fields[k];
          if (name.rfind("INP1", 0) == 0) inp1Column = static_cast<int>(k);
          if (name.rfind("INP2", 0) == 0) inp2Column = static_cast<int>(k);
          if (name.rfind("time", 0) == 0) timeColumn = static_cast<int>(k);
        }
        if (inp1Column < 0 || inp2Column < 0) {
          why = {where,
                 std::string("no column ") + (inp1Column < 0 ? "INP1" : "INP2") + " in the header"};
          return std::nullopt;
        }
        // Values in volts go back to counts with the calibration's factor.
        for (std::size_t c = 0; c < 2; ++c) {
          const std::string& name =
              fields[static_cast<std::size_t>(c == 0 ? inp1Column : inp2Column)];
          if (name.find("[V]") == std::string::npos) continue;
          if (!calibration[c].volts) {
            why = {where, "INP" + std::to_string(c + 1) +
                              " is in volts, and no calibration says how many per count"};
            return std::nullopt;
          }
          units[c] = calibration[c];
        }
        continue;
      }
      // No header: [time,] INP1, INP2 by position.
      timeColumn = fields.size() >= 3 ? 0 : -1;
      inp1Column = timeColumn + 1;
      inp2Column = timeColumn + 2;
    }
    const auto fields = Split(line, separator);
    const int needed = std::max({timeColumn, inp1Column, inp2Column}) + 1;
    if (static_cast<int>(fields.size()) < needed) {
      why = {where, "a channel is missing on this line"};
      return std::nullopt;
    }
    if (record.inp1.size() == kMostSamples) {
      why = {where, "more than 32768 samples"};
      return std::nullopt;
    }
    for (std::size_t c = 0; c < 2; ++c) {
      const std::string& field = fields[static_cast<std::size_t>(c == 0 ? inp1Column : inp2Column)];
      const auto value = Parse(field, decimal);
      if (!value) {
        why = {where, "not a number: '" + field + "'"};
        return std::nullopt;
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
      const auto time = Parse(fields[static_cast<std::size_t>(timeColumn)], decimal);
      if (!time) {
        why = {where, "not a time: '" + fields[static_cast<std::size_t>(timeColumn)] + "'"};
        return std::nullopt;
      }
      times.push_back(*time);
    }
  }
  if (record.inp1.empty()) {
    why = {"line " + std::to_string(number), "no sample line"};
    return std::nullopt;
  }
  // The rate from the time column: samples after the first over the time they span.
  if (times.size() >= 2 && times.back() > times.front()) {
    const double rate = static_cast<double>(times.size() - 1) / (times.back() - times.front());
    record.sampleRateHz = std::round(rate * 1e6) / 1e6;
  }
  return record;
}

}  // namespace formats
