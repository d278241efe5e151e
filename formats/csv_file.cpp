#include "formats/csv_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "formats/record_time.h"
#include "formats/sample_checks.h"
#include "formats/sigrok_session.h"
#include "results/bounded_line.h"

namespace formats {
namespace {

// A field as RFC 4180 has it: quoted ("" stands for one quote inside), or plain; blanks
// around it are dropped. `quoted` tells which, for the decimal comma a quoted number may have.
struct Field {
  std::string text;
  bool quoted = false;
};

// The fields of a line, or nothing when a quote is left open or text follows a closing quote.
// Spaces as the separator (numpy's savetxt) come in runs, and before and after the fields.
std::optional<std::vector<Field>> Split(const std::string& line, char separator) {
  const auto blank = [separator](char c) { return c != separator && (c == ' ' || c == '\t'); };
  const bool spaces = separator == ' ';
  std::vector<Field> fields;
  std::size_t at = 0;
  std::size_t size = line.size();
  if (spaces) {
    at = std::min(line.find_first_not_of(' '), line.size());
    while (size > at && line[size - 1] == ' ') --size;
  }
  while (true) {
    Field field;
    while (at < size && blank(line[at])) ++at;
    if (at < size && line[at] == '"') {
      field.quoted = true;
      ++at;
      while (true) {
        if (at >= size) return std::nullopt;  // the quote runs past the line
        if (line[at] == '"') {
          if (at + 1 < size && line[at + 1] == '"') {
            field.text += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field.text += line[at++];
      }
      while (at < size && blank(line[at])) ++at;
      if (at < size && line[at] != separator) return std::nullopt;
    } else {
      const std::size_t end = std::min(line.find(separator, at), size);
      field.text = line.substr(at, end - at);
      while (!field.text.empty() && blank(field.text.back())) field.text.pop_back();
      at = end;
    }
    fields.push_back(std::move(field));
    if (at >= size) return fields;
    ++at;  // the separator
    while (spaces && at < size && line[at] == ' ') ++at;
  }
}

// A number in the file's decimal; a quoted field may also carry a decimal comma (a spreadsheet
// in a Polish locale quotes "0,001" in a comma-separated file). Only finite numbers count.
std::optional<double> Parse(const Field& field, char decimal) {
  std::string text = field.text;
  // A Unicode minus (U+2212), as some locales and tools write it.
  for (std::size_t at = text.find("\xE2\x88\x92"); at != std::string::npos;
       at = text.find("\xE2\x88\x92", at)) {
    text.replace(at, 3, "-");
  }
  // Decimal 0 (a tab-separated file) takes either mark.
  const bool commaAsPoint = decimal != ',' && (field.quoted || decimal == 0) &&
                            text.find(',') != std::string::npos &&
                            text.find('.') == std::string::npos;
  for (char& c : text) {
    if (c == decimal || (commaAsPoint && c == ',')) c = '.';
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

double Resolution(const std::string& text, double value) {
  const auto exponentAt = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, exponentAt);
  const auto point = mantissa.find_first_of(".,");
  // The line is at most 4096 characters: no count of decimals overflows.
  const long long decimals =
      point == std::string::npos ? 0 : static_cast<long long>(mantissa.size() - point - 1);
  long long exponent = 0;
  if (exponentAt != std::string::npos && exponentAt + 1 < text.size()) {
    const char* first = text.data() + exponentAt + 1 + (text[exponentAt + 1] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    // An exponent beyond any double's is held at one: 10 to it is 0 or infinite either way.
    if (std::from_chars(first, last, exponent).ec == std::errc::result_out_of_range) {
      exponent = *first == '-' ? -100000 : 100000;
    }
    exponent = std::clamp(exponent, -100000LL, 100000LL);
  }
  const double step = std::pow(10.0, static_cast<double>(exponent - decimals));
  // A digit's step is never more than the number it is part of; a zero ("0e300") says no more
  // than its mantissa's digits do.
  const double most =
      value != 0 ? std::fabs(value) : std::pow(10.0, -static_cast<double>(decimals));
  return std::min(step, most);
}

namespace {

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

// A channel's value as the file keeps it: a whole count as such, or in volts to 10 digits
// (which read back to the same count); a fraction of a count (an average) to every digit its
// double holds, so that it reads back as it was.
std::string ValueText(double count, const measurements::ValueUnit& unit, char decimal) {
  const bool whole = count == std::round(count);
  if (!unit.volts()) {
    return whole ? std::to_string(static_cast<long long>(count))
                 : measurements::NumberText(count, decimal);
  }
  const double value = count * unit.perCount;
  return whole ? measurements::NumberText(value, 10, decimal)
               : measurements::NumberText(value, decimal);
}

}  // namespace

QByteArray CsvBytes(const RecordData& record, const ChannelUnits& units, CsvFlavour flavour) {
  const char separator = flavour == CsvFlavour::Comma ? ',' : ';';
  const char decimal = flavour == CsvFlavour::Comma ? '.' : ',';
  const char* end = flavour == CsvFlavour::Comma ? "\n" : "\r\n";
  // A channel in volts names its volts per count in its header, so the file reads back to its
  // counts whatever calibration is in force then: "INP1 [V] (0.005 V/count)". The factor is
  // written to every digit its double holds, with a decimal point in both flavours; neither
  // separator occurs in it.
  const auto heading = [&](std::size_t c) {
    std::string name =
        std::string(c == 0 ? "INP1 [" : "INP2 [") + measurements::SymbolOf(units[c].unit) + "]";
    if (units[c].volts())
      name += " (" + measurements::NumberText(units[c].perCount, '.') + " V/count)";
    return name;
  };
  // A record whose rate is unknown has no times to give: no time column.
  const bool timed = record.sampleRateHz > 0;
  // The time column names when the record was taken: "time [s] from 2026-12-16T12:50:10.123+01:00".
  const std::string timeHeading =
      std::string("time [s]") +
      (record.takenAt && Writable(*record.takenAt) ? " from " + IsoTimeOf(*record.takenAt) : "");
  // A single sample's time says nothing of the rate: sigrok's comment keeps it, to the digit.
  std::string text =
      timed && record.inp1.size() == 1
          ? "; Samplerate: " + measurements::NumberText(record.sampleRateHz, 17, '.') + " Hz" + end
          : std::string();
  text += (timed ? timeHeading + separator : std::string()) + heading(0) + separator + heading(1);
  for (const DerivedColumn& column : record.derived) {
    text += separator + column.name + " [" + column.unit + "]";
  }
  text += end;
  // The lines go straight into the bytes returned: a long record's text is written once, never
  // copied whole.
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(text.size() + record.inp1.size() * 32));
  bytes.append(text.data(), static_cast<qsizetype>(text.size()));
  const double step = record.sampleRateHz > 0 ? 1 / record.sampleRateHz : 0;
  std::string line;
  for (std::size_t i = 0; i < record.inp1.size(); ++i) {
    line.clear();
    if (timed) line += measurements::NumberText(static_cast<double>(i) * step, 10, decimal);
    for (std::size_t c = 0; c < 2; ++c) {
      const double count = c == 0 ? record.inp1[i] : record.inp2[i];
      if (timed || c == 1) line += separator;
      line += ValueText(count, units[c], decimal);
    }
    for (const DerivedColumn& column : record.derived) {
      line += separator;
      if (i < column.values.size()) line += measurements::NumberText(column.values[i], 10, decimal);
    }
    line += end;
    bytes.append(line.data(), static_cast<qsizetype>(line.size()));
  }
  return bytes;
}

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The unit a heading gives in brackets ("time [ms]", "CH1 (V)"), without them; empty for none.
std::string UnitInHeading(const std::string& name) {
  for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'(', ')'}}) {
    const auto from = name.find(open);
    const auto to = name.find(close, from);
    if (from != std::string::npos && to != std::string::npos) {
      return name.substr(from + 1, to - from - 1);
    }
  }
  return {};
}

// Seconds per unit of a time column's heading: s (also no unit), ms, us (or µs) and ns.
std::optional<double> SecondsPer(const std::string& unit) {
  if (unit.empty() || unit == "s") return 1.0;
  if (unit == "ms") return 1e-3;
  if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") return 1e-6;
  if (unit == "ns") return 1e-9;
  return std::nullopt;
}

// Volts per unit of a channel's: mV, uV (or µV) and kV; V itself is the heading's own rule.
std::optional<double> VoltsPer(const std::string& unit) {
  if (unit == "mV") return 1e-3;
  if (unit == "uV" || unit == "\xC2\xB5V" || unit == "\xCE\xBCV") return 1e-6;
  if (unit == "kV") return 1e3;
  return std::nullopt;
}

// A field of the row of units some tools write under their header ("s,V,V"): a unit's symbol,
// bare or in brackets.
bool UnitWord(const std::string& field) {
  std::string word = field;
  if (word.size() >= 2 && ((word.front() == '[' && word.back() == ']') ||
                           (word.front() == '(' && word.back() == ')'))) {
    word = word.substr(1, word.size() - 2);
  }
  // Each between spaces.
  constexpr std::string_view kUnits =
      " s ms us \xC2\xB5s \xCE\xBCs ns ps V mV uV kV \xC2\xB5V \xCE\xBCV A mA uA \xC2\xB5"
      "A Hz kHz MHz W mW dB dBV dBm % Ohm \xCE\xA9 \xC2\xB0"
      "C degC min h counts count samples ";
  return !word.empty() && word.find(' ') == std::string::npos &&
         (kUnits.find(" " + word + " ") != std::string_view::npos || Lower(word) == "counts");
}

// How the lines of a file are laid out: told by its first line that is not a comment.
struct CsvLayout {
  char separator = ',';
  char decimal = '.';
  int timeColumn = -1;
  double secondsPerTime = 1;
  std::vector<int> columns;      // of the channels, in the file's order
  std::vector<double> perValue;  // what one of each channel's values is in the file's unit
  std::optional<TakenAt> takenAt;

  // The fields a line must have for its time and every channel.
  std::size_t FieldsNeeded() const {
    int last = timeColumn;
    for (const int column : columns) last = std::max(last, column);
    return static_cast<std::size_t>(last + 1);
  }
};

// Tab, semicolon, comma; else runs of spaces between fields, when no field is a heading's
// unit in brackets ("INP1 [V]" is one column).
char SeparatorOf(const std::string& line) {
  if (line.find('\t') != std::string::npos) return '\t';
  if (line.find(';') != std::string::npos) return ';';
  if (line.find(',') != std::string::npos) return ',';
  const auto fields = Split(line, ' ');
  if (fields && fields->size() >= 2 &&
      std::none_of(fields->begin(), fields->end(), [](const Field& field) {
        return !field.quoted && !field.text.empty() &&
               (field.text.front() == '[' || field.text.front() == '(');
      })) {
    return ' ';
  }
  return ',';
}

// The row of units under a header: every field a unit or empty, at least one a unit.
std::optional<std::vector<std::string>> UnitsRow(const std::vector<Field>& fields) {
  std::vector<std::string> units;
  bool any = false;
  for (const Field& field : fields) {
    if (!field.text.empty() && !UnitWord(field.text)) return std::nullopt;
    any = any || !field.text.empty();
    const bool bracketed =
        field.text.size() >= 2 && (field.text.front() == '[' || field.text.front() == '(');
    units.push_back(bracketed ? field.text.substr(1, field.text.size() - 2) : field.text);
  }
  if (!any) return std::nullopt;
  return units;
}

// The layout and the channels a header names. Channels are every column but the time;
// this program's own headings give their unit ("INP1 [V] (0.005 V/count)", "INP2 [counts]");
// columns named INP1 and INP2 without one are counts, as this program has always written
// them; another tool's columns are read by the rule for values without a unit.
// `units`, a row of units under the header, gives a column's unit where its heading names none.
std::optional<CsvLayout> HeaderLayout(const std::vector<Field>& header,
                                      const std::vector<std::string>& units, CsvLayout layout,
                                      const ChannelUnits& calibration, FileRecord& file,
                                      NotARecord& why) {
  // This program's files from before the factors were named ("time [s],INP1 [V],INP2 [V]")
  // keep reading with the calibration given, as they always have.
  const bool olderOwn = header.size() == 3 && header[0].text == "time [s]" &&
                        header[1].text.rfind("INP1 [", 0) == 0 &&
                        header[2].text.rfind("INP2 [", 0) == 0;
  for (std::size_t k = 0; k < header.size(); ++k) {
    const std::string& name = header[k].text;
    const std::string lower = Lower(name);
    std::string unit = UnitInHeading(name);
    if (unit.empty() && k < units.size()) unit = units[k];
    if (layout.timeColumn < 0 && (lower.rfind("time", 0) == 0 || lower.rfind("czas", 0) == 0)) {
      const auto seconds = SecondsPer(Lower(unit));
      if (!seconds) {
        why.what = "the time's unit '" + unit.substr(0, 20) + "' is none of s, ms, us and ns";
        return std::nullopt;
      }
      layout.timeColumn = static_cast<int>(k);
      layout.secondsPerTime = *seconds;
      if (const auto from = name.find(" from "); from != std::string::npos) {
        layout.takenAt = TakenAtOf(name.substr(from + 6), file.notices);
      }
      continue;
    }
    FileChannel channel;
    const auto bracket = name.find_first_of("[(");
    channel.name = name.substr(0, bracket);
    while (!channel.name.empty() && channel.name.back() == ' ') channel.name.pop_back();
    if (channel.name.empty()) channel.name = std::to_string(k + 1);
    const std::string nameLower = Lower(channel.name);
    const bool ours = nameLower == "inp1" || nameLower == "inp2";
    if (ours) channel.name = nameLower == "inp1" ? "INP1" : "INP2";
    const std::size_t c = nameLower == "inp2" ? 1 : 0;
    double perValue = 1;
    if (const auto volts = VoltsPer(unit)) {
      perValue = *volts;
      channel.countsIfWhole = false;
    } else if (unit == "V") {
      const auto factor = FactorInHeading(name);
      if (factor && !UsableFactor(*factor)) {
        why.what = channel.name + "'s factor " + measurements::NumberText(*factor, 10, '.') +
                   " is no usable unit per count";
        return std::nullopt;
      }
      if (factor) {
        channel.unit = measurements::ValueUnit{*factor, measurements::Unit::Volts};
      } else if (olderOwn && calibration[c].volts()) {
        channel.unit = calibration[c];  // as such files have always been read
      } else {
        channel.countsIfWhole = false;  // volts that name no factor
      }
    } else if (Lower(unit) == "counts" || (ours && unit.empty())) {
      channel.unit = measurements::ValueUnit{};
      // INP1 and INP2 with no unit are the card's counts as an older results export gave them;
      // a "[counts]" column may hold an average's fractions.
      channel.wholeCounts = unit.empty();
    }
    layout.columns.push_back(static_cast<int>(k));
    layout.perValue.push_back(perValue);
    file.channels.push_back(std::move(channel));
  }
  return layout;
}

// Without a header: [time,] then the channels, named by their column ("2", "3").
CsvLayout PositionalLayout(std::size_t fields, CsvLayout layout, FileRecord& file) {
  layout.timeColumn = fields >= 3 ? 0 : -1;
  for (std::size_t k = layout.timeColumn < 0 ? 0 : 1; k < fields; ++k) {
    layout.columns.push_back(static_cast<int>(k));
    layout.perValue.push_back(1);
    file.channels.push_back(FileChannel{std::to_string(k + 1), {}, std::nullopt, true});
  }
  return layout;
}

// The rate from the time column: samples after the first over the time they span, the times
// evenly spaced within the digits they are written with. All times alike (this program's files
// of a record whose rate was unknown): the rate stays unknown.
bool RateFromTimes(const std::vector<double>& times, const std::vector<double>& resolutions,
                   const SampleLines& lines, FileRecord& file, NotARecord& why) {
  const bool alike =
      std::all_of(times.begin(), times.end(), [&](double t) { return t == times.front(); });
  if (times.size() < 2 || alike) return true;
  for (std::size_t i = 1; i < times.size(); ++i) {
    if (times[i] <= times[i - 1]) {
      why = {"line " + std::to_string(lines[i]), "the time does not increase"};
      return false;
    }
  }
  const double step = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
  for (std::size_t i = 1; i + 1 < times.size(); ++i) {
    const double expected = times.front() + step * static_cast<double>(i);
    const double allowed = resolutions[i] + 1e-9 * std::fabs(expected);
    if (std::fabs(times[i] - expected) > allowed) {
      why = {"line " + std::to_string(lines[i]), "the times are not evenly spaced"};
      return false;
    }
  }
  const double rate = static_cast<double>(times.size() - 1) / (times.back() - times.front());
  if (!std::isfinite(rate)) {
    why = {"line " + std::to_string(lines[1]), "the times are too close for a finite rate"};
    return false;
  }
  // The times carry 10 significant digits: the rate is good to 9 (44100 Hz, not 44099.9999).
  const double scale = std::pow(10.0, 8 - std::floor(std::log10(rate)));
  file.sampleRateHz = std::round(rate * scale) / scale;
  return true;
}

// The channels whose values are kept: those `options` choose, whether or not an unnamed first
// column turns out to be pandas' index (known once every line is read). The others' values are
// checked and counted, never held.
std::vector<bool> ChannelsKept(const std::vector<FileChannel>& channels, bool maybeIndex,
                               const ReadOptions& options) {
  std::vector<bool> kept(channels.size(), false);
  const auto mark = [&](const std::vector<FileChannel>& some, std::size_t first) {
    std::vector<std::string> unused;
    NotARecord unchosen;  // RecordOf says it, of the channels the file turns out to have
    if (const auto chosen = ChosenChannels(some, options, unused, unchosen)) {
      for (const int c : *chosen) {
        if (c != kNoChannel) kept[static_cast<std::size_t>(c) + first] = true;
      }
    }
  };
  mark(channels, 0);
  if (maybeIndex && !channels.empty()) mark({channels.begin() + 1, channels.end()}, 1);
  return kept;
}

}  // namespace

std::optional<FileRecord> ReadCsvChannels(const std::filesystem::path& file,
                                          const ChannelUnits& calibration,
                                          const ReadOptions& options, NotARecord& why) {
  const std::size_t from = options.from;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why.what = std::strerror(errno);
    return std::nullopt;
  }
  FileRecord record;
  record.firstSample = from;
  std::optional<CsvLayout> layout;
  // The header waits for the line under it, which may be a row of units.
  std::optional<std::vector<Field>> header;
  CsvLayout told;
  int headerLine = 0;
  std::string headerText;
  const auto laidOut = [&](const std::vector<std::string>& units) {
    layout = HeaderLayout(*header, units, told, calibration, record, why);
    if (!layout) why.where = "line " + std::to_string(headerLine);
    return layout.has_value();
  };
  std::vector<bool> decimals;  // a channel's value written with a decimal mark or an exponent
  std::vector<bool> kept;      // the channels whose values are held
  bool indexCounts = true;     // the first column's values are 0, 1, 2, ... from `from`
  std::vector<double> times, resolutions;
  std::optional<double> commentRate;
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
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (line[first] == ';' || line[first] == '#') {
      // sigrok writes its rate in a comment: "; Samplerate: 200 kHz".
      if (const auto at = line.find("Samplerate: "); at != std::string::npos) {
        const std::string text = line.substr(at + 12);
        commentRate = ParseSigrokRate(text);
        // sigrok's "0 Hz" is its unknown rate.
        if (!commentRate && std::strtod(text.c_str(), nullptr) != 0) {
          why = {where, "the sample rate '" + text.substr(0, 40) +
                            "' is no finite positive number of hertz"};
          return std::nullopt;
        }
      }
      continue;
    }
    if (!layout && header) {
      // A header of spaces is one heading ("channel 1") unless the line under it has as many.
      if (told.separator == ' ') {
        const auto under = Split(line, ' ');
        if (SeparatorOf(line) != ' ' || !under || under->size() != header->size()) {
          told.separator = ',';
          header = Split(headerText, told.separator);
          if (!header) {
            why = {"line " + std::to_string(headerLine),
                   "a quoted field is not closed where it ends"};
            return std::nullopt;
          }
        }
      }
      const auto fields = Split(line, told.separator);
      const auto units = fields ? UnitsRow(*fields) : std::nullopt;
      if (!laidOut(units.value_or(std::vector<std::string>{}))) return std::nullopt;
      if (units) continue;
    }
    if (!layout) {
      told.separator = SeparatorOf(line);
      told.decimal = told.separator == ';' ? ',' : told.separator == '\t' ? 0 : '.';
      header = Split(line, told.separator);
      if (!header) {
        why = {where, "a quoted field is not closed where it ends"};
        return std::nullopt;
      }
      if (!Parse((*header)[0], told.decimal)) {
        headerLine = number;
        headerText = line;
        continue;
      }
      layout = PositionalLayout(header->size(), told, record);
      header.reset();
    }
    decimals.resize(layout->columns.size());
    if (kept.empty()) {
      const bool maybeIndex = header && !header->empty() && (*header)[0].text.empty() &&
                              !layout->columns.empty() && layout->columns[0] == 0;
      kept = ChannelsKept(record.channels, maybeIndex, options);
    }
    const std::size_t sample = record.totalSamples++;
    if (!SampleTaken(sample, from, options.most)) continue;  // counted, not kept
    const auto fields = Split(line, layout->separator);
    if (!fields) {
      why = {where, "a quoted field is not closed where it ends"};
      return std::nullopt;
    }
    if (fields->size() < layout->FieldsNeeded()) {
      why = {where, "a channel is missing on this line"};
      return std::nullopt;
    }
    for (std::size_t c = 0; c < layout->columns.size(); ++c) {
      const Field& field = (*fields)[static_cast<std::size_t>(layout->columns[c])];
      const auto value = Parse(field, layout->decimal);
      if (!value) {
        why = {where, "not a number: " + Quoted(field.text)};
        return std::nullopt;
      }
      if (field.text.find_first_of(".,eE") != std::string::npos) decimals[c] = true;
      if (c == 0) indexCounts = indexCounts && *value == static_cast<double>(sample);
      if (kept[c]) record.channels[c].values.push_back(*value * layout->perValue[c]);
    }
    if (layout->timeColumn >= 0) {
      const Field& field = (*fields)[static_cast<std::size_t>(layout->timeColumn)];
      const auto time = Parse(field, layout->decimal);
      if (!time) {
        why = {where, "not a time: " + Quoted(field.text)};
        return std::nullopt;
      }
      times.push_back(*time * layout->secondsPerTime);
      resolutions.push_back(Resolution(field.text, *time) * layout->secondsPerTime);
    }
    record.lines.Add(number);
  }
  if (!layout && header && !laidOut({})) return std::nullopt;
  if (record.totalSamples == 0) {
    why = {"line " + std::to_string(number), "no sample line"};
    return std::nullopt;
  }
  // A number written with decimals is a quantity, even where it is whole ("1.000" V); a
  // heading's unit (this program's own files, "[counts]") says so itself.
  for (std::size_t c = 0; c < record.channels.size(); ++c) {
    if (!record.channels[c].unit && c < decimals.size() && decimals[c]) {
      record.channels[c].countsIfWhole = false;
    }
  }
  // pandas writes its index first, under an empty heading: it numbers the lines, it is no
  // channel.
  if (header && !(*header).empty() && (*header)[0].text.empty() && !layout->columns.empty() &&
      layout->columns[0] == 0 && !decimals.empty() && !decimals[0] && indexCounts) {
    record.channels.erase(record.channels.begin());
    record.notices.push_back(
        "the first column, unnamed and numbering the lines 0, 1, 2, ..., is an index: left out");
  }
  for (FileChannel& channel : record.channels) channel.total = record.totalSamples;
  if (layout) record.takenAt = layout->takenAt;
  if (!RateFromTimes(times, resolutions, record.lines, record, why)) return std::nullopt;
  // One time gives no rate: this program writes it in a comment then, as sigrok does.
  if (!layout || layout->timeColumn < 0 || times.size() < 2) {
    record.sampleRateHz = commentRate.value_or(0);
  }
  return record;
}

}  // namespace formats
