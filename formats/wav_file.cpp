#include "formats/wav_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "errors/runtime_error.h"
#include "formats/record_time.h"
#include "formats/sample_checks.h"

namespace formats {
namespace {

constexpr char kCommentStart[] = "oscyloskop units:";

// libsndfile's virtual I/O over a byte array: how WAV is written into memory.
struct Memory {
  QByteArray bytes;
  sf_count_t at = 0;
};

sf_count_t Length(void* data) {
  return static_cast<Memory*>(data)->bytes.size();
}
sf_count_t Seek(sf_count_t offset, int whence, void* data) {
  auto* m = static_cast<Memory*>(data);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->bytes.size();
  m->at = std::max<sf_count_t>(0, base + offset);
  return m->at;
}
sf_count_t Read(void* out, sf_count_t count, void* data) {
  auto* m = static_cast<Memory*>(data);
  const sf_count_t n =
      std::max<sf_count_t>(0, std::min<sf_count_t>(count, m->bytes.size() - m->at));
  std::memcpy(out, m->bytes.constData() + m->at, static_cast<std::size_t>(n));
  m->at += n;
  return n;
}
sf_count_t Write(const void* in, sf_count_t count, void* data) {
  auto* m = static_cast<Memory*>(data);
  if (m->at + count > m->bytes.size()) m->bytes.resize(static_cast<qsizetype>(m->at + count));
  std::memcpy(m->bytes.data() + m->at, in, static_cast<std::size_t>(count));
  m->at += count;
  return count;
}
sf_count_t Tell(void* data) {
  return static_cast<Memory*>(data)->at;
}

// The bytes a WAV is read from, through the one descriptor it was opened with: a regular file
// where it lies (pread, at any offset), anything else (a FIFO, a device) read whole into
// memory first, since it cannot seek and opening it again would wait for another writer.
struct Source {
  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() {
    if (fd >= 0) ::close(fd);
  }

  int fd = -1;       // a regular file's
  QByteArray bytes;  // a stream's
  sf_count_t size = 0, at = 0;

  sf_count_t ReadAt(sf_count_t offset, void* out, sf_count_t count) const {
    count = std::max<sf_count_t>(0, std::min(count, size - offset));
    if (count == 0) return 0;
    if (fd < 0) {
      std::memcpy(out, bytes.constData() + offset, static_cast<std::size_t>(count));
      return count;
    }
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t n = ::pread(fd, static_cast<char*>(out) + done,
                                static_cast<std::size_t>(count - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    return done;
  }
};

sf_count_t SourceLength(void* data) {
  return static_cast<Source*>(data)->size;
}
sf_count_t SourceSeek(sf_count_t offset, int whence, void* data) {
  auto* s = static_cast<Source*>(data);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->at : s->size;
  s->at = std::max<sf_count_t>(0, base + offset);
  return s->at;
}
sf_count_t SourceRead(void* out, sf_count_t count, void* data) {
  auto* s = static_cast<Source*>(data);
  const sf_count_t n = s->ReadAt(s->at, out, count);
  s->at += n;
  return n;
}
sf_count_t SourceWrite(const void*, sf_count_t, void*) {
  return 0;
}
sf_count_t SourceTell(void* data) {
  return static_cast<Source*>(data)->at;
}

// The most of a FIFO or device read into memory, as for a sigrok session.
constexpr sf_count_t kMostStreamBytes = sf_count_t{1} << 30;

// Opens `file` once and makes it a Source; false with `why` when it cannot be read.
bool OpenSource(const std::filesystem::path& file, Source& source, NotARecord& why) {
  source.fd = ::open(file.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (source.fd < 0) {
    why.what = std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::fstat(source.fd, &status) != 0) {
    why.what = std::strerror(errno);
    return false;
  }
  if (S_ISREG(status.st_mode)) {
    source.size = status.st_size;
    return true;
  }
  char block[65536];
  while (true) {
    const ssize_t n = ::read(source.fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why.what = std::string("cannot be read (") + std::strerror(errno) + ")";
      return false;
    }
    if (n == 0) break;
    if (source.bytes.size() + n > kMostStreamBytes) {
      why.what = "larger than a WAV this program reads from a FIFO or device (1 GiB)";
      return false;
    }
    source.bytes.append(block, static_cast<qsizetype>(n));
  }
  ::close(source.fd);
  source.fd = -1;
  source.size = source.bytes.size();
  return true;
}

// The RIFF data chunk's size as its header declares it and as the file holds it.
struct DataSizes {
  std::uint64_t declared = 0, present = 0;
};
std::optional<DataSizes> DataChunk(const Source& source) {
  const auto size = static_cast<std::uint64_t>(source.size);
  char header[12];
  if (source.ReadAt(0, header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0) {
    return std::nullopt;
  }
  std::uint64_t at = 12;
  for (int chunks = 0; chunks < 64 && at + 8 <= size; ++chunks) {
    unsigned char chunk[8];
    if (source.ReadAt(static_cast<sf_count_t>(at), chunk, 8) != 8) return std::nullopt;
    const std::uint64_t length = std::uint64_t{chunk[4]} | std::uint64_t{chunk[5]} << 8 |
                                 std::uint64_t{chunk[6]} << 16 | std::uint64_t{chunk[7]} << 24;
    if (std::memcmp(chunk, "data", 4) == 0) {
      // 0 and 0xFFFFFFFF: a stream's writer that never came back to fill the size in.
      if (length == 0 || length == 0xFFFFFFFFu) return std::nullopt;
      return DataSizes{length, size - (at + 8)};
    }
    at += 8 + length + (length & 1);
  }
  return std::nullopt;
}

// A member of a RIFF file's LIST (or INFO) chunk that claims 2 GiB or more. libsndfile (1.2)
// never comes back from opening such a file: the size wraps its bound check, it jumps back
// and reads the same members again for ever. No real file has one, so the file is refused
// before libsndfile sees it.
struct OversizedMember {
  std::uint64_t at = 0;  // the member's byte in the file
  std::uint32_t claimed = 0;
};

// RIFF's sizes are little-endian, RIFX's big-endian; RF64 is RIFF's (its data size is
// elsewhere). Nothing for a file that is none of them.
std::optional<bool> RiffBigEndian(const Source& source) {
  char marker[4];
  if (source.ReadAt(0, marker, 4) != 4) return std::nullopt;
  if (std::memcmp(marker, "RIFX", 4) == 0) return true;
  if (std::memcmp(marker, "RIFF", 4) == 0 || std::memcmp(marker, "RF64", 4) == 0) return false;
  return std::nullopt;
}

std::uint32_t Word(const unsigned char* b, bool bigEndian) {
  return bigEndian ? std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                         std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]}
                   : std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 |
                         std::uint32_t{b[1]} << 8 | std::uint32_t{b[0]};
}

bool ReadBytes(const Source& source, std::uint64_t at, unsigned char* out, sf_count_t count) {
  return source.ReadAt(static_cast<sf_count_t>(at), out, count) == count;
}

// The LIST (or INFO) chunk at `at`, its members walked as libsndfile walks them: the list's
// type ("INFO", "adtl") has no size, a zero or a data chunk ends the list.
std::optional<OversizedMember> OversizedMemberOf(const Source& source, std::uint64_t at,
                                                 bool bigEndian) {
  const auto size = static_cast<std::uint64_t>(source.size);
  unsigned char chunk[8];
  if (!ReadBytes(source, at, chunk, 8)) return std::nullopt;
  const std::uint64_t end = std::min(size, at + 8 + Word(chunk + 4, bigEndian));
  for (std::uint64_t member = at + 8; member + 4 <= end;) {
    unsigned char head[8];
    if (!ReadBytes(source, member, head, 4)) break;
    if (std::memcmp(head, "INFO", 4) == 0 || std::memcmp(head, "adtl", 4) == 0) {
      member += 4;
      continue;
    }
    if (Word(head, bigEndian) == 0 || std::memcmp(head, "data", 4) == 0) break;
    if (!ReadBytes(source, member + 4, head + 4, 4)) break;
    const std::uint32_t claimed = Word(head + 4, bigEndian);
    if (claimed >= 0x80000000u) return OversizedMember{member, claimed};
    member += 8 + claimed + (claimed & 1);
  }
  return std::nullopt;
}

// Every chunk libsndfile's reading of the header reaches, from the first after "WAVE": the
// next one starts where a chunk's size says, except where libsndfile reads on elsewhere.
std::optional<OversizedMember> OversizedListMember(const Source& source) {
  const std::optional<bool> bigEndian = RiffBigEndian(source);
  if (!bigEndian) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(source.size);
  std::uint64_t at = 12;
  for (int chunks = 0; chunks < 65536 && at + 8 <= size; ++chunks) {
    unsigned char chunk[8];
    if (!ReadBytes(source, at, chunk, 8)) break;
    if (std::memcmp(chunk, "LIST", 4) == 0 || std::memcmp(chunk, "INFO", 4) == 0) {
      if (const auto member = OversizedMemberOf(source, at, *bigEndian)) return member;
    }
    const std::uint32_t length = Word(chunk + 4, *bigEndian);
    const std::uint64_t pad = length & 1;
    const bool letters =
        std::all_of(chunk, chunk + 4, [](unsigned char c) { return c >= 32 && c < 127; });
    if (std::memcmp(chunk, "fact", 4) == 0 && length < 4) {
      at += 12 + pad;  // a "fact" chunk is read 4 bytes long whatever its size says
    } else if (letters) {
      at += 8 + length + pad;
    } else if (Word(chunk, false) != 0 && length < 0xFFFF0000u && (at + 8) % 4 != 0) {
      at += 5 + pad;  // a marker of no letters off a 4-byte boundary: 3 bytes back, and on
    } else {
      break;  // any other marker of no letters ends the header
    }
  }
  return std::nullopt;
}

// libsndfile's reason for the last failure, or `fallback` when it has none to give.
std::string LibraryReason(SNDFILE* file, const std::string& fallback) {
  return sf_error(file) != SF_ERR_NO_ERROR ? sf_strerror(file) : fallback;
}

}  // namespace

QByteArray WavBytes(const RecordData& record, const ChannelUnits& units) {
  // WAV's rate is a whole number of hertz in 32 bits, and it has no way to say "unknown".
  if (!(record.sampleRateHz > 0)) {
    throw errors::RuntimeError("WAV cannot keep a record whose sample rate is unknown");
  }
  if (record.sampleRateHz > std::numeric_limits<std::int32_t>::max()) {
    throw errors::RuntimeError("WAV cannot keep a sample rate of " +
                               std::to_string(std::llround(record.sampleRateHz)) +
                               " Hz (2147483647 Hz at most)");
  }
  SF_INFO info{};
  // The header's rate is whole hertz (at least 1) for other tools; the comment keeps it exact.
  info.samplerate = static_cast<int>(std::max(1L, std::lround(record.sampleRateHz)));
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  Memory memory;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (file == nullptr) {
    throw errors::RuntimeError("WAV: the file cannot be made (" +
                               LibraryReason(nullptr, "libsndfile gives no reason") + ")");
  }
  std::ostringstream comment;
  comment.precision(17);
  comment << kCommentStart << " INP1 " << measurements::SymbolOf(units[0].unit) << " "
          << units[0].perCount << " INP2 " << measurements::SymbolOf(units[1].unit) << " "
          << units[1].perCount << " rate " << record.sampleRateHz;
  const auto fail = [&file](const std::string& what, const std::string& fallback) {
    const std::string reason = what + " (" + LibraryReason(file, fallback) + ")";
    sf_close(file);
    throw errors::RuntimeError("WAV: " + reason);
  };
  if (sf_set_string(file, SF_STR_COMMENT, comment.str().c_str()) != 0)
    fail("the comment", "not kept");
  // The INFO chunk's creation date: when the record was taken.
  if (record.takenAt && Writable(*record.takenAt) &&
      sf_set_string(file, SF_STR_DATE, IsoTimeOf(*record.takenAt).c_str()) != 0) {
    fail("the date", "not kept");
  }
  // A block of frames at a time: a long record costs its bytes in the file, not a copy more.
  constexpr std::size_t kBlockFrames = 8192;
  std::vector<float> frames(2 * std::min(record.inp1.size(), kBlockFrames));
  const auto frameCount = static_cast<sf_count_t>(record.inp1.size());
  for (std::size_t done = 0; done < record.inp1.size();) {
    const std::size_t block = std::min(record.inp1.size() - done, kBlockFrames);
    for (std::size_t i = 0; i < block; ++i) {
      frames[2 * i] = static_cast<float>(record.inp1[done + i] * units[0].perCount);
      frames[2 * i + 1] = static_cast<float>(record.inp2[done + i] * units[1].perCount);
    }
    const sf_count_t written = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(block));
    if (written != static_cast<sf_count_t>(block)) {
      fail("the samples",
           std::to_string(static_cast<sf_count_t>(done) + std::max<sf_count_t>(written, 0)) +
               " of " + std::to_string(frameCount) + " frames written");
    }
    done += block;
  }
  if (sf_close(file) != 0) throw errors::RuntimeError("WAV: the file cannot be finished");
  return memory.bytes;
}

namespace {

// The bytes of one sample of a channel in the data chunk; 0 for a coding of no fixed size.
int BytesPerSample(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 1;
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// This program's factors from the file's comment ("oscyloskop units: INP1 V 0.005 INP2 counts
// 1 rate 2.5"), by channel name, and the exact rate when it is there; false with `why` for a
// factor that is no usable unit per count.
bool OwnUnits(const char* comment, std::map<std::string, measurements::ValueUnit>& units,
              std::optional<double>& rate, NotARecord& why) {
  if (comment == nullptr || std::strncmp(comment, kCommentStart, std::strlen(kCommentStart)) != 0) {
    return true;
  }
  std::istringstream fields(comment + std::strlen(kCommentStart));
  std::string name, unit;
  double perCount = 1;
  while (fields >> name) {
    if (name == "rate") {
      double hz = 0;
      if (fields >> hz && std::isfinite(hz) && hz > 0) rate = hz;
      break;
    }
    if (!(fields >> unit >> perCount)) break;
    if (!UsableFactor(perCount)) {
      why.what = name + "'s factor " + std::to_string(perCount) +
                 " in the file's comment is no usable unit per count";
      return false;
    }
    units[name] = {perCount, measurements::UnitNamed(unit).value_or(measurements::Unit::Counts)};
  }
  return true;
}

}  // namespace

std::optional<FileRecord> ReadWavChannels(const std::filesystem::path& file,
                                          const ReadOptions& options, NotARecord& why) {
  Source source;
  if (!OpenSource(file, source, why)) return std::nullopt;
  if (source.size == 0) {
    why.what = "the file is empty";  // a FIFO's writer that wrote nothing
    return std::nullopt;
  }
  if (const auto member = OversizedListMember(source)) {
    why.what = "the file's LIST chunk is damaged: its member at byte " +
               std::to_string(member->at) + " claims " + std::to_string(member->claimed) + " bytes";
    return std::nullopt;
  }
  SF_VIRTUAL_IO io{SourceLength, SourceSeek, SourceRead, SourceWrite, SourceTell};
  SF_INFO info{};
  SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &source);
  if (sound == nullptr) {
    why.what = std::string("not a WAV file (") + sf_strerror(nullptr) + ")";
    return std::nullopt;
  }
  const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(sound, sf_close);
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  const bool floating = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
  std::map<std::string, measurements::ValueUnit> own;
  std::optional<double> exactRate;
  if (floating && !OwnUnits(sf_get_string(sound, SF_STR_COMMENT), own, exactRate, why)) {
    return std::nullopt;
  }
  const bool ours = !own.empty() && info.channels == 2;

  FileRecord record;
  record.firstSample = options.from;
  record.totalSamples = static_cast<std::size_t>(std::max<sf_count_t>(info.frames, 0));
  record.sampleRateHz = info.samplerate;
  // This program's exact rate, unless another tool has since changed the header's.
  if (ours && exactRate && std::max(1L, std::lround(*exactRate)) == info.samplerate) {
    record.sampleRateHz = *exactRate;
  }
  if (const char* date = sf_get_string(sound, SF_STR_DATE))
    record.takenAt = TakenAtOf(date, record.notices);
  // libsndfile reads a cut file as far as it goes: its header says how far it should.
  if (const int bytes = BytesPerSample(subtype); bytes > 0) {
    const auto frameBytes =
        static_cast<std::uint64_t>(bytes) * static_cast<unsigned>(info.channels);
    if (const auto data = DataChunk(source); data && data->declared > data->present) {
      why.what = "the file ends after " + std::to_string(data->present / frameBytes) + " of its " +
                 std::to_string(data->declared / frameBytes) + " samples";
      return std::nullopt;
    }
  }

  // Every channel is named, so that a message can list them; only those taken get values.
  const auto channels = static_cast<std::size_t>(info.channels);
  for (std::size_t c = 0; c < channels; ++c) {
    FileChannel channel;
    channel.name = ours ? (c == 0 ? "INP1" : "INP2") : std::to_string(c + 1);
    channel.total = record.totalSamples;
    if (ours) {
      if (const auto unit = own.find(channel.name); unit != own.end()) channel.unit = unit->second;
    } else if (!floating) {
      channel.unit = measurements::ValueUnit{};
    } else {
      channel.countsIfWhole = false;  // another program's floats: scaled
    }
    record.channels.push_back(std::move(channel));
  }
  std::vector<std::string> unused;
  NotARecord unchosen;
  const auto chosen = ChosenChannels(record.channels, options, unused, unchosen);
  std::vector<std::size_t> taken;
  if (chosen) {
    for (const int c : *chosen) {
      if (c != kNoChannel && std::find(taken.begin(), taken.end(), c) == taken.end()) {
        taken.push_back(static_cast<std::size_t>(c));
      }
    }
  }
  const std::size_t from = options.from;
  const std::size_t kept =
      taken.empty() ? 0 : SamplesTaken(record.totalSamples, from, options.most);
  if (kept == 0) return record;  // RecordOf says why nothing is taken

  // Frames are decoded a block at a time: a file of many channels costs a block, not a record.
  const std::size_t blockFrames = std::clamp<std::size_t>(65536 / channels, 1, 4096);
  std::vector<double> block(blockFrames * channels);
  // Integer PCM's highest code, scaled as libsndfile scales it (32767 / 32768 in 16 bits).
  const int bits = 8 * BytesPerSample(subtype);
  const double top = bits > 0 ? 1 - std::ldexp(1.0, 1 - bits) : 2;
  // Integer PCM read as doubles arrives scaled to +-1, its full scale; floats as they are.
  sf_command(sound, SFC_SET_NORM_DOUBLE, nullptr, floating ? SF_FALSE : SF_TRUE);
  // Only where there is somewhere to go: codings such as GSM 6.10 cannot seek, not even to 0.
  // Where a seek is refused, the samples before `from` are read and left.
  if (from > 0 && sf_seek(sound, static_cast<sf_count_t>(from), SEEK_SET) < 0) {
    for (std::size_t left = from; left > 0;) {
      const auto frames = static_cast<sf_count_t>(std::min(left, blockFrames));
      if (sf_readf_double(sound, block.data(), frames) != frames) {
        why.what = std::string("cannot go to sample ") + std::to_string(from) + " (" +
                   sf_strerror(sound) + ")";
        return std::nullopt;
      }
      left -= static_cast<std::size_t>(frames);
    }
  }
  // A coding of fixed size has no more frames than the file has bytes for (libsndfile holds
  // the data's length to the file's); a compressed coding's count is only what its header
  // claims, and its values grow as they are read.
  if (BytesPerSample(subtype) > 0) {
    for (const std::size_t c : taken) record.channels[c].values.reserve(kept);
  }
  for (std::size_t done = 0; done < kept;) {
    const auto frames = static_cast<sf_count_t>(std::min(kept - done, blockFrames));
    const sf_count_t read = sf_readf_double(sound, block.data(), frames);
    if (read != frames) {
      why.what =
          "the file ends after " +
          std::to_string(from + done + static_cast<std::size_t>(std::max<sf_count_t>(read, 0))) +
          " of its " + std::to_string(record.totalSamples) + " samples";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i) {
      for (const std::size_t c : taken) {
        const double value = block[i * channels + c];
        // Integer PCM: its full scale is the converter's, 2048 counts; more bits than the
        // converter's 12 are fractions of a count, kept. Its highest code is the converter's
        // highest too, where the channel reads as clipped.
        record.channels[c].values.push_back(floating ? value : value >= top ? 2048 : value * 2048);
      }
    }
    done += static_cast<std::size_t>(frames);
  }
  return record;
}

}  // namespace formats
