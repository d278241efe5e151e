/*
 * Writes a two-channel record as a sigrok session in memory and reads the analog channels of such
 * a session back from a file. The writer builds all member texts first, then has libzip pack them
 * into a growing buffer and copies that out; a libzip failure there throws. The reader reports
 * failures through `why` and an empty result instead. It checks the small text members first, then
 * counts the samples from the archive's directory, and only then inflates the chosen channels.
 * Both sides share the layout of the units member, whose channel names must match those in the
 * metadata for the factors to be found again.
 */
#include "formats/sigrok_session.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "errors/runtime_error.h"
#include "formats/record_time.h"
#include "formats/sample_checks.h"

namespace formats {
namespace {

// Writer and reader both use this name. If it changes, sessions saved under the old name still
// open, but without their factors, as if another tool had written them.
constexpr char kUnitsMember[] = "oscyloskop-units";

// zip_discard closes the archive without writing anything back, which suits one opened only to be
// read. As the deleter in ReadSigrokChannels it runs on every early return.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Strips "\r" too, because getline leaves it at the end of a CRLF line. A text of nothing but
// these characters gives an empty string.
std::string Trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The key = value lines of one [section] of an INI text.
std::map<std::string, std::string> Section(const std::string& text, const std::string& name) {
  // A key given twice keeps its last value, and sections of the same name are merged. A section
  // that is absent gives an empty map, so the caller sees missing keys, not an error.
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    line = Trim(line);
    // The empty test must come first: the character tests here and below need at least one
    // character.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // A line passing both tests has at least two characters, as '[' and ']' differ, so size() - 2
    // cannot wrap.
    if (line.front() == '[' && line.back() == ']') {
      inside = line.substr(1, line.size() - 2) == name;
      continue;
    }
    // Splits at the first '=', so a value may contain more of them: "a = b=c" gives "a" the value
    // "b=c".
    const auto equals = line.find('=');
    if (inside && equals != std::string::npos) {
      values[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
    }
  }
  return values;
}

// What a text member (the version, the metadata, the units) may hold: a few kilobytes.
constexpr std::size_t kMostTextBytes = 64 * 1024;
// A larger session is refused before the archive is opened.
constexpr std::uintmax_t kMostSessionBytes = std::uintmax_t{1} << 30;

// Three outcomes: bytes set, both fields empty for an absent member, or a problem. Callers test
// `problem` first, since a refused member has no bytes either and would otherwise be taken for an
// absent one.
struct MemberRead {
  std::optional<std::string> bytes;  // empty: absent, or refused with `problem`
  std::string problem;
};

// A member's bytes, at most `most` of them: its declared size is checked before anything is
// allocated, and inflating stops past `most`, whatever the archive claims.
MemberRead Member(zip_t* archive, const std::string& name, std::size_t most) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // Absence is no problem here. The caller decides: a session without "version" or "metadata" is
  // refused, one without the units member is read without factors.
  if (zip_stat(archive, name.c_str(), 0, &stat) != 0) return {};
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > most) {
    return {std::nullopt, "member " + name + " is larger than a record can be"};
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive, name.c_str(), 0),
                                                         zip_fclose);
  if (!file) {
    return {std::nullopt, "member " + name + " cannot be read (" + zip_strerror(archive) + ")"};
  }
  std::string bytes;
  char chunk[16384];
  while (true) {
    const zip_int64_t read = zip_fread(file.get(), chunk, sizeof chunk);
    if (read < 0) {
      return {std::nullopt,
              "member " + name + " cannot be read (" + zip_file_strerror(file.get()) + ")"};
    }
    if (read == 0) break;
    // Tested before the append, so `bytes` never grows past `most` even where the declared size
    // was smaller than the real one or not given.
    if (bytes.size() + static_cast<std::size_t>(read) > most) {
      return {std::nullopt, "member " + name + " is larger than a record can be"};
    }
    bytes.append(chunk, static_cast<std::size_t>(read));
  }
  return {std::move(bytes), {}};
}

}  // namespace

std::string SigrokRateText(double hz) {
  // Largest unit first: the loop takes the first one the rate reaches, so 2500 becomes "2.5 kHz".
  // The last entry takes whatever is left, so 0.5 becomes "0.5 Hz". In another order a smaller
  // unit would win too early.
  static constexpr struct {
    double scale;
    const char* unit;
  } kUnits[] = {{1e9, "GHz"}, {1e6, "MHz"}, {1e3, "kHz"}, {1, "Hz"}};
  for (const auto& u : kUnits) {
    if (hz >= u.scale || u.scale == 1) {
      std::ostringstream text;
      text.precision(12);  // every digit a rate has: 1234567 Hz is "1.234567 MHz"
      text << hz / u.scale << " " << u.unit;
      return text.str();
    }
  }
  return "0 Hz";
}

// Reads a number, then an optional unit word: "12.5 MHz" gives 12.5 * 1e6 = 12500000, and a bare
// "200" is taken as hertz. Units are matched with their case, and text after the unit is ignored.
std::optional<double> ParseSigrokRate(const std::string& text) {
  std::istringstream in(text);
  double value = 0;
  std::string unit;
  if (!(in >> value)) return std::nullopt;
  in >> unit;
  const std::map<std::string, double> scales{{"", 1},    {"Hz", 1},    {"k", 1e3}, {"kHz", 1e3},
                                             {"M", 1e6}, {"MHz", 1e6}, {"G", 1e9}, {"GHz", 1e9}};
  const auto scale = scales.find(unit);
  // Zero is refused along with negative rates, so a caller that accepts "0 Hz" as an unknown rate
  // has to test for that text itself, as ReadSigrokChannels does.
  if (scale == scales.end() || !(value > 0)) return std::nullopt;
  // "1e308 GHz" is beyond any double.
  const double hz = value * scale->second;
  if (!std::isfinite(hz)) return std::nullopt;
  return hz;
}

// Builds the metadata, the units text and both channels' bytes before touching libzip. These
// strings must stay alive and unchanged until zip_close has returned, because the archive refers
// to them without copying. Throws errors::RuntimeError on a libzip failure, after releasing the
// archive and the buffer.
QByteArray SigrokSessionBytes(const RecordData& record, const ChannelUnits& units) {
  std::string metadata = "[global]\nsigrok version=0.5.2\n\n[device 1]\n";
  // No samplerate line: sigrok's way of saying the rate is unknown.
  if (record.sampleRateHz > 0)
    metadata += "samplerate=" + SigrokRateText(record.sampleRateHz) + "\n";
  // The numbers in analog1 and analog2 are the middle numbers of the member names added below,
  // "analog-1-1-1" and "analog-1-2-1". The names are the keys of the units lines. Change one and
  // the others must follow.
  metadata += "total analog=2\nanalog1=INP1\nanalog2=INP2\n";
  std::string unitsText;
  std::array<std::string, 2> channels;
  for (std::size_t c = 0; c < 2; ++c) {
    const auto& samples = c == 0 ? record.inp1 : record.inp2;
    channels[c].resize(samples.size() * 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // With 0.005 V per count, a sample of 100 is stored as 0.5. The rounding to float32 stays
      // well within the tolerance by which CountOf finds the whole count again.
      const float value = static_cast<float>(samples[i] * units[c].perCount);
      std::uint32_t bits;
      std::memcpy(&bits, &value, 4);
      // Lowest byte first by shifting, so the file is little-endian on any host: 1.0 has the bits
      // 0x3F800000 and is stored as 00 00 80 3F.
      for (unsigned b = 0; b < 4; ++b) channels[c][i * 4 + b] = static_cast<char>(bits >> (8 * b));
    }
    // The fields are separated by blanks because the reader takes them apart with stream
    // extraction: name, unit, factor, one channel a line.
    unitsText += std::string(c == 0 ? "INP1" : "INP2") + " " +
                 measurements::SymbolOf(units[c].unit) + " " +
                 measurements::NumberText(units[c].perCount, 17) + "\n";
  }
  // A time outside the writable years is dropped here, as the reader would only leave it out with
  // a notice.
  if (record.takenAt && Writable(*record.takenAt))
    unitsText += "taken " + IsoTimeOf(*record.takenAt) + "\n";

  // Every libzip call checked: a failure throws with libzip's message, and nothing is returned
  // that could be saved as a session.
  zip_error_t error;
  zip_error_init(&error);
  // For failures while no archive is open. The message is composed before `error` is released,
  // because `reason` may point to that same object.
  const auto fail = [&error](const char* what, const zip_error_t* reason) {
    const std::string message = std::string("sigrok session: ") + what + " (" +
                                zip_error_strerror(const_cast<zip_error_t*>(reason)) + ")";
    zip_error_fini(&error);
    throw errors::RuntimeError(message);
  };
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) fail("no buffer", &error);
  // ZIP_TRUNCATE starts an empty archive whatever the source holds. On success the archive takes
  // over the caller's reference to `buffer`; on failure the caller still owns it and frees it.
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(buffer);
    fail("no archive", &error);
  }
  // A second reference, for this function. Without it zip_close would free the buffer together
  // with the bytes just written to it.
  zip_source_keep(buffer);
  // For failures while the archive is open. The error codes are copied first, since zip_get_error
  // points into the archive that zip_discard frees. The buffer is freed separately because of the
  // extra reference.
  const auto discard = [&](const char* what) {
    zip_error_t reason;
    zip_error_init(&reason);
    zip_error_set(&reason, zip_error_code_zip(zip_get_error(archive)),
                  zip_error_code_system(zip_get_error(archive)));
    zip_discard(archive);
    zip_source_free(buffer);
    const std::string message =
        std::string("sigrok session: ") + what + " (" + zip_error_strerror(&reason) + ")";
    zip_error_fini(&reason);
    zip_error_fini(&error);
    throw errors::RuntimeError(message);
  };
  // libzip reads `bytes` only when the archive is closed, so the argument must outlive this call;
  // a temporary string would not. Once zip_file_add succeeds the archive owns the source, until
  // then it has to be freed here.
  const auto add = [&](const char* name, const std::string& bytes) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (source == nullptr) discard(name);
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      discard(name);
    }
    // The fastest deflate: a record's floats compress about as well at level 1 as at 9.
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) !=
        0) {
      discard(name);
    }
  };
  const std::string version = "2";
  add("version", version);
  add("metadata", metadata);
  add("analog-1-1-1", channels[0]);
  add("analog-1-2-1", channels[1]);
  add(kUnitsMember, unitsText);
  // Compression and writing happen here. Success frees the archive, so from here on only `buffer`
  // may be used or released; failure leaves it open, hence `discard`.
  if (zip_close(archive) != 0) discard("writing the archive");  // into `buffer`

  QByteArray bytes;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0) {
    // The codes are copied out of the source before it is freed, so that the message can still
    // name the cause.
    zip_error_t reason;
    zip_error_init(&reason);
    zip_error_set(&reason, zip_error_code_zip(zip_source_error(buffer)),
                  zip_error_code_system(zip_source_error(buffer)));
    zip_source_free(buffer);
    fail("reading the archive back", &reason);
  }
  bytes.resize(static_cast<qsizetype>(stat.size));
  const zip_int64_t read = zip_source_read(buffer, bytes.data(), stat.size);
  zip_source_close(buffer);
  zip_source_free(buffer);
  // Catches a short read as well as the -1 of a failed one, so no partly filled array is returned.
  if (read != static_cast<zip_int64_t>(stat.size)) {
    zip_error_t reason;
    zip_error_init_with_code(&reason, ZIP_ER_READ);
    fail("reading the archive back", &reason);
  }
  zip_error_fini(&error);
  return bytes;
}

namespace {

// The member's samples from `skip` on, at most `most` of them, inflating no further than that.
MemberRead MemberFloats(zip_t* archive, const std::string& name, std::size_t skip, std::size_t most,
                        std::vector<double>& values) {
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive, name.c_str(), 0),
                                                         zip_fclose);
  if (!file) {
    return {std::nullopt, "member " + name + " cannot be read (" + zip_strerror(archive) + ")"};
  }
  // Counts the member's values from its start, the skipped ones included: deflate has to be
  // inflated in sequence, so those before `skip` are decoded and dropped.
  std::size_t index = 0;
  unsigned char bytes[16384];
  std::size_t held = 0;  // bytes of a value split between two reads
  while (index < skip + most) {
    const zip_int64_t read = zip_fread(file.get(), bytes + held, sizeof bytes - held);
    if (read < 0) {
      return {std::nullopt,
              "member " + name + " cannot be read (" + zip_file_strerror(file.get()) + ")"};
    }
    // An early end is no error here. The caller compares how many values arrived with how many it
    // asked for.
    if (read == 0) break;
    const std::size_t available = held + static_cast<std::size_t>(read);
    std::size_t at = 0;
    for (; at + 4 <= available && index < skip + most; at += 4, ++index) {
      if (index < skip) continue;
      const std::uint32_t bits = static_cast<std::uint32_t>(bytes[at]) |
                                 static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                                 static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
                                 static_cast<std::uint32_t>(bytes[at + 3]) << 24;
      float value;
      std::memcpy(&value, &bits, 4);
      values.push_back(value);
    }
    // While the loop goes on, at most 3 bytes remain. After 10 bytes two values are taken and 2
    // bytes move to the front, where the next read continues behind them.
    held = available - at;
    std::memmove(bytes, bytes + at, held);
  }
  // `bytes` is only a placeholder for success; the samples are in `values`.
  return {std::string(), {}};
}

}  // namespace

// Works from cheap checks to costly ones, and any refusal returns nothing with the reason in
// `why`. A choice of channels that cannot be met is no refusal: the record then comes back with
// its channels named and counted but without values.
std::optional<FileRecord> ReadSigrokChannels(const std::filesystem::path& file,
                                             const ReadOptions& options, NotARecord& why) {
  // With an error code file_size does not throw. If the size cannot be found, zip_open is left to
  // report what is wrong with the file.
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
  if (!sizeError && size > kMostSessionBytes) {
    why.what = "larger than a session this program reads (1 GiB)";
    return std::nullopt;
  }
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(file.c_str(), ZIP_RDONLY, &error));
  if (!archive) {
    zip_error_t reason;
    zip_error_init_with_code(&reason, error);
    why.what = std::string("not a sigrok session (") + zip_error_strerror(&reason) + ")";
    zip_error_fini(&reason);
    return std::nullopt;
  }
  const MemberRead version = Member(archive.get(), "version", kMostTextBytes);
  if (!version.problem.empty()) {
    why.what = version.problem;
    return std::nullopt;
  }
  if (!version.bytes || (Trim(*version.bytes) != "1" && Trim(*version.bytes) != "2")) {
    why.what = "not a sigrok session of version 1 or 2";
    return std::nullopt;
  }
  const MemberRead metadataRead = Member(archive.get(), "metadata", kMostTextBytes);
  if (!metadataRead.problem.empty()) {
    why.what = metadataRead.problem;
    return std::nullopt;
  }
  if (!metadataRead.bytes) {
    why.what = "the session has no metadata";
    return std::nullopt;
  }
  const auto device = Section(*metadataRead.bytes, "device 1");
  FileRecord record;
  record.firstSample = options.from;
  if (const auto rate = device.find("samplerate"); rate != device.end()) {
    const auto hz = ParseSigrokRate(rate->second);
    // ParseSigrokRate gives nothing for zero as well as for nonsense. These two texts mean an
    // unknown rate, kept as 0 like a missing line; any other unreadable rate refuses the session.
    const bool unknown = Trim(rate->second) == "0 Hz" || Trim(rate->second) == "0";
    if (!hz && !unknown) {
      why.what = "the session's sample rate '" + rate->second.substr(0, 40) + "' cannot be read";
      return std::nullopt;
    }
    record.sampleRateHz = hz.value_or(0);
  }
  // The analog channels in the session's order (analog1, analog2, ... after the logic
  // channels' numbers); the logic channels are left out.
  std::map<int, std::string> analog;
  int logic = 0;
  for (const auto& [key, value] : device) {
    // The prefix must start the key and a digit must follow, which leaves out "total analog".
    if (key.rfind("analog", 0) == 0 && key.size() > 6 && std::isdigit(key[6])) {
      analog[std::atoi(key.c_str() + 6)] = value;
    }
    if (key.rfind("probe", 0) == 0 && key.size() > 5 && std::isdigit(key[5])) ++logic;
  }
  if (logic > 0 && !analog.empty()) {
    record.notices.push_back(std::to_string(logic) + " logic channel" + (logic > 1 ? "s" : "") +
                             " of the session left out");
  }
  // The factors this program wrote, when it did; without them the values are another tool's.
  std::map<std::string, measurements::ValueUnit> ownUnits;
  const MemberRead stored = Member(archive.get(), kUnitsMember, kMostTextBytes);
  if (!stored.problem.empty()) {
    why.what = stored.problem;
    return std::nullopt;
  }
  if (stored.bytes) {
    // A line a channel ("INP1 V 0.005"), and "taken <time>".
    std::istringstream lines(*stored.bytes);
    for (std::string line; std::getline(lines, line);) {
      // Tested before the line is split into fields, as a time line does not have a channel's
      // three.
      if (line.rfind("taken ", 0) == 0) {
        record.takenAt = TakenAtOf(line.substr(6), record.notices);
        continue;
      }
      std::istringstream fields(line);
      std::string name, unit;
      double perCount = 0;
      // A line without the three fields is skipped, while one with an unusable factor refuses the
      // session below.
      if (!(fields >> name >> unit >> perCount)) continue;
      if (!UsableFactor(perCount)) {
        why.what = name + "'s factor " + measurements::NumberText(perCount, 17) + " in " +
                   kUnitsMember + " is no usable unit per count";
        return std::nullopt;
      }
      // A unit name that is not known falls back to counts, and the factor is kept. A repeated
      // channel name keeps its last line.
      ownUnits[name] = {perCount,
                        measurements::UnitNamed(unit).value_or(measurements::Unit::Counts)};
    }
  }
  // Every analog channel is named and counted by its members' sizes, so that a message can list
  // them; only those `options` choose are inflated.
  struct Member {
    std::string name;
    std::size_t samples;
    // The most samples its compressed bytes can inflate to (deflate shrinks at most 1032 to 1),
    // whatever size it declares: what may be set aside for them before they are read.
    std::size_t most;
  };
  // Runs parallel to record.channels: both get one entry per pass of the loop below, so a chosen
  // channel's index is valid in either.
  std::vector<std::vector<Member>> members;
  for (const auto& [number, name] : analog) {
    FileChannel channel;
    channel.name = name;
    if (const auto own = ownUnits.find(name); own != ownUnits.end()) channel.unit = own->second;
    channel.countsIfWhole = false;  // another tool's values are volts (sigrok's demo: +-10 V)
    std::vector<Member>& chunks = members.emplace_back();
    // Chunks are numbered from 1 without gaps: for analog2 they are "analog-1-2-1", "analog-1-2-2"
    // and so on. The first must exist, and the first number missing after it ends the channel.
    for (int chunk = 1;; ++chunk) {
      const std::string member = "analog-1-" + std::to_string(number) + "-" + std::to_string(chunk);
      zip_stat_t stat;
      zip_stat_init(&stat);
      if (zip_stat(archive.get(), member.c_str(), 0, &stat) != 0) {
        if (chunk == 1) {
          why.what = name + "'s samples (member " + member + ") are missing";
          return std::nullopt;
        }
        break;
      }
      if ((stat.valid & ZIP_STAT_SIZE) == 0) {
        why.what = "member " + member + " does not say its size";
        return std::nullopt;
      }
      // Without a compressed size the bound is 0: nothing is reserved for the member and its
      // values grow as they are read. With 1000 compressed bytes it is 1000 * 1032 / 4 = 258000
      // samples, however many are declared.
      const std::size_t inflatable =
          (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? static_cast<std::size_t>(stat.comp_size) : 0;
      chunks.push_back({member, static_cast<std::size_t>(stat.size / 4),
                        std::min(static_cast<std::size_t>(stat.size / 4), inflatable * 1032 / 4)});
      channel.total += chunks.back().samples;
    }
    // The longest channel sets the record's length. Each channel keeps its own total, which limits
    // what is taken from it.
    record.totalSamples = std::max(record.totalSamples, channel.total);
    record.channels.push_back(std::move(channel));
  }
  std::vector<std::string> unused;
  NotARecord unchosen;  // RecordOf says it
  const auto chosen = ChosenChannels(record.channels, options, unused, unchosen);
  // The same channel may be chosen for both places. It is read once, as a second pass would append
  // its samples again.
  std::vector<bool> inflated(record.channels.size(), false);
  for (const int c : chosen.value_or(std::array<int, 2>{kNoChannel, kNoChannel})) {
    if (c == kNoChannel || inflated[static_cast<std::size_t>(c)]) continue;
    inflated[static_cast<std::size_t>(c)] = true;
    FileChannel& channel = record.channels[static_cast<std::size_t>(c)];
    // Only what falls in the kept part is inflated.
    const std::size_t from = options.from;
    // Cannot overflow even when all samples are asked for, because SamplesTaken never gives more
    // than lies behind `from`. When `from` is past the end, `end` equals it and no member is read.
    const std::size_t end = from + SamplesTaken(channel.total, from, options.most);
    std::size_t room = 0;
    for (const Member& member : members[static_cast<std::size_t>(c)]) room += member.most;
    channel.values.reserve(std::min(end - from, room));
    std::size_t total = 0;
    for (const Member& member : members[static_cast<std::size_t>(c)]) {
      // `total` is where this member starts within the channel. With two members of 80 samples,
      // `from` 100 and `most` 30, `end` is 130: the first is passed over, and the second starts at
      // 80 and gives skip 20 and wanted min(80, 50) - 20 = 30.
      if (total + member.samples > from && total < end) {
        const std::size_t skip = from > total ? from - total : 0;
        const std::size_t wanted = std::min(member.samples, end - total) - skip;
        const std::size_t before = channel.values.size();
        const MemberRead read =
            MemberFloats(archive.get(), member.name, skip, wanted, channel.values);
        if (!read.problem.empty()) {
          why.what = read.problem;
          return std::nullopt;
        }
        // Only this member's share is compared, since `values` may already hold earlier chunks.
        // Accepting fewer would shift the samples of the chunks that follow.
        if (channel.values.size() - before != wanted) {
          why.what = "member " + member.name + " ends before its declared size";
          return std::nullopt;
        }
      }
      // Advances by the declared count for members passed over too, so that later ones keep their
      // place in the channel.
      total += member.samples;
    }
  }
  return record;
}

}  // namespace formats
