#include "formats/sigrok_session.h"

#include <zip.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "formats/sample_checks.h"

namespace formats {
namespace {

constexpr char kUnitsMember[] = "oscyloskop-units";

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::string Trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The key = value lines of one [section] of an INI text.
std::map<std::string, std::string> Section(const std::string& text, const std::string& name) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      inside = line.substr(1, line.size() - 2) == name;
      continue;
    }
    const auto equals = line.find('=');
    if (inside && equals != std::string::npos) {
      values[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
    }
  }
  return values;
}

std::optional<std::string> Member(zip_t* archive, const std::string& name) {
  zip_stat_t stat;
  if (zip_stat(archive, name.c_str(), 0, &stat) != 0) return std::nullopt;
  zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
  if (file == nullptr) return std::nullopt;
  std::string bytes(stat.size, '\0');
  const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
  zip_fclose(file);
  if (read != static_cast<zip_int64_t>(stat.size)) return std::nullopt;
  return bytes;
}

std::string Number(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

}  // namespace

std::string SigrokRateText(double hz) {
  static constexpr struct {
    double scale;
    const char* unit;
  } kUnits[] = {{1e9, "GHz"}, {1e6, "MHz"}, {1e3, "kHz"}, {1, "Hz"}};
  for (const auto& u : kUnits) {
    if (hz >= u.scale || u.scale == 1) {
      std::ostringstream text;
      text << hz / u.scale << " " << u.unit;
      return text.str();
    }
  }
  return "0 Hz";
}

std::optional<double> ParseSigrokRate(const std::string& text) {
  std::istringstream in(text);
  double value = 0;
  std::string unit;
  if (!(in >> value)) return std::nullopt;
  in >> unit;
  const std::map<std::string, double> scales{{"", 1},    {"Hz", 1},    {"k", 1e3}, {"kHz", 1e3},
                                             {"M", 1e6}, {"MHz", 1e6}, {"G", 1e9}, {"GHz", 1e9}};
  const auto scale = scales.find(unit);
  if (scale == scales.end() || !(value > 0)) return std::nullopt;
  return value * scale->second;
}

QByteArray SigrokSessionBytes(const RecordData& record, const ChannelUnits& units) {
  std::string metadata = "[global]\nsigrok version=0.5.2\n\n[device 1]\n";
  metadata += "samplerate=" + SigrokRateText(record.sampleRateHz) + "\n";
  metadata += "total analog=2\nanalog1=INP1\nanalog2=INP2\n";
  std::string unitsText;
  std::array<std::string, 2> channels;
  for (std::size_t c = 0; c < 2; ++c) {
    const auto& samples = c == 0 ? record.inp1 : record.inp2;
    channels[c].resize(samples.size() * 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const float value = static_cast<float>(samples[i] * units[c].perCount);
      std::uint32_t bits;
      std::memcpy(&bits, &value, 4);
      for (int b = 0; b < 4; ++b) channels[c][i * 4 + b] = static_cast<char>(bits >> (8 * b));
    }
    unitsText += std::string(c == 0 ? "INP1" : "INP2") + " " + units[c].unit + " " +
                 Number(units[c].perCount) + "\n";
  }

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_source_keep(buffer);
  const auto add = [&](const char* name, const std::string& bytes) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    // The fastest deflate: a record's floats compress about as well at level 1 as at 9.
    if (index >= 0)
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  };
  const std::string version = "2";
  add("version", version);
  add("metadata", metadata);
  add("analog-1-1-1", channels[0]);
  add("analog-1-2-1", channels[1]);
  add(kUnitsMember, unitsText);
  zip_close(archive);  // writes the archive into `buffer`

  QByteArray bytes;
  zip_stat_t stat;
  if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
    bytes.resize(static_cast<qsizetype>(stat.size));
    zip_source_read(buffer, bytes.data(), stat.size);
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

std::optional<RecordData> ReadSigrokSession(const std::filesystem::path& file,
                                            const ChannelUnits& calibration, NotARecord& why) {
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(file.c_str(), ZIP_RDONLY, &error));
  if (!archive) {
    zip_error_t reason;
    zip_error_init_with_code(&reason, error);
    why.what = std::string("not a sigrok session (") + zip_error_strerror(&reason) + ")";
    zip_error_fini(&reason);
    return std::nullopt;
  }
  const auto version = Member(archive.get(), "version");
  if (!version || (Trim(*version) != "1" && Trim(*version) != "2")) {
    why.what = "not a sigrok session of version 1 or 2";
    return std::nullopt;
  }
  const auto metadata = Member(archive.get(), "metadata");
  if (!metadata) {
    why.what = "the session has no metadata";
    return std::nullopt;
  }
  const auto device = Section(*metadata, "device 1");
  RecordData record;
  if (const auto rate = device.find("samplerate"); rate != device.end()) {
    record.sampleRateHz = ParseSigrokRate(rate->second).value_or(0);
  }
  // Analog channels are numbered after the logic ones; find ours by name.
  std::map<std::string, int> analog;
  for (const auto& [key, value] : device) {
    if (key.rfind("analog", 0) == 0 && key.size() > 6) analog[value] = std::atoi(key.c_str() + 6);
  }
  std::array<int, 2> numbers{};
  for (std::size_t c = 0; c < 2; ++c) {
    const std::string name = c == 0 ? "INP1" : "INP2";
    if (!analog.count(name)) {
      why.what = "no analog channel " + name + " in the session";
      return std::nullopt;
    }
    numbers[c] = analog[name];
  }
  // The factors this program wrote, when it did; else the operator's calibration.
  ChannelUnits units = calibration;
  if (const auto stored = Member(archive.get(), kUnitsMember)) {
    std::istringstream lines(*stored);
    std::string name, unit;
    double perCount = 0;
    while (lines >> name >> unit >> perCount) {
      const std::size_t c = name == "INP2" ? 1 : 0;
      units[c] = {perCount, unit == "V" ? "V" : "counts", unit == "V"};
    }
  }
  for (std::size_t c = 0; c < 2; ++c) {
    std::vector<std::int32_t>& samples = c == 0 ? record.inp1 : record.inp2;
    for (int chunk = 1;; ++chunk) {
      const auto bytes = Member(
          archive.get(), "analog-1-" + std::to_string(numbers[c]) + "-" + std::to_string(chunk));
      if (!bytes) break;
      for (std::size_t i = 0; i + 4 <= bytes->size(); i += 4) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b) {
          bits |= static_cast<std::uint32_t>(static_cast<unsigned char>((*bytes)[i + b]))
                  << (8 * b);
        }
        float value;
        std::memcpy(&value, &bits, 4);
        if (samples.size() == kMostSamples) {
          why = {"sample " + std::to_string(samples.size()), "more than 32768 samples"};
          return std::nullopt;
        }
        std::string problem;
        const auto count = CountOf(value, units[c].perCount, problem);
        if (!count) {
          why = {"sample " + std::to_string(samples.size()), problem};
          return std::nullopt;
        }
        samples.push_back(*count);
      }
    }
  }
  if (record.inp1.empty() || record.inp1.size() != record.inp2.size()) {
    why.what = record.inp1.empty() ? "no samples in the session"
                                   : "INP1 and INP2 have different numbers of samples";
    return std::nullopt;
  }
  return record;
}

}  // namespace formats
