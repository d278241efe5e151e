#include "formats/wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "card/runtime_error.h"
#include "formats/record_time.h"
#include "formats/sample_checks.h"

namespace formats {
namespace {

constexpr char kCommentStart[] = "oscyloskop units:";

// libsndfile's virtual I/O over a byte array: how WAV is written into memory and read back.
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

// The RIFF data chunk's size as its header declares it and as the file holds it.
struct DataSizes {
  std::uint64_t declared = 0, present = 0;
};
std::optional<DataSizes> DataChunk(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  char header[12];
  if (!in || error || !in.read(header, 12) || std::memcmp(header, "RIFF", 4) != 0) {
    return std::nullopt;
  }
  std::uint64_t at = 12;
  for (int chunks = 0; chunks < 64 && at + 8 <= size; ++chunks) {
    unsigned char chunk[8];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) return std::nullopt;
    const std::uint64_t length =
        chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<std::uint64_t>(chunk[7]) << 24;
    if (std::memcmp(chunk, "data", 4) == 0) {
      // 0 and 0xFFFFFFFF: a stream's writer that never came back to fill the size in.
      if (length == 0 || length == 0xFFFFFFFFu) return std::nullopt;
      return DataSizes{length, size - (at + 8)};
    }
    at += 8 + length + (length & 1);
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
    throw card::RuntimeError("WAV cannot keep a record whose sample rate is unknown");
  }
  if (record.sampleRateHz > std::numeric_limits<std::int32_t>::max()) {
    throw card::RuntimeError("WAV cannot keep a sample rate of " +
                             std::to_string(std::llround(record.sampleRateHz)) +
                             " Hz (2147483647 Hz at most)");
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(std::lround(record.sampleRateHz));
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  Memory memory;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (file == nullptr) {
    throw card::RuntimeError("WAV: the file cannot be made (" +
                             LibraryReason(nullptr, "libsndfile gives no reason") + ")");
  }
  std::ostringstream comment;
  comment.precision(17);
  comment << kCommentStart << " INP1 " << units[0].unit << " " << units[0].perCount << " INP2 "
          << units[1].unit << " " << units[1].perCount;
  const auto fail = [&file](const std::string& what, const std::string& fallback) {
    const std::string reason = what + " (" + LibraryReason(file, fallback) + ")";
    sf_close(file);
    throw card::RuntimeError("WAV: " + reason);
  };
  if (sf_set_string(file, SF_STR_COMMENT, comment.str().c_str()) != 0)
    fail("the comment", "not kept");
  // The INFO chunk's creation date: when the record was taken.
  if (record.takenAt && sf_set_string(file, SF_STR_DATE, IsoTimeOf(*record.takenAt).c_str()) != 0) {
    fail("the date", "not kept");
  }
  std::vector<float> frames(record.inp1.size() * 2);
  for (std::size_t i = 0; i < record.inp1.size(); ++i) {
    frames[2 * i] = static_cast<float>(record.inp1[i] * units[0].perCount);
    frames[2 * i + 1] = static_cast<float>(record.inp2[i] * units[1].perCount);
  }
  const auto frameCount = static_cast<sf_count_t>(record.inp1.size());
  if (const sf_count_t written = sf_writef_float(file, frames.data(), frameCount);
      written != frameCount) {
    fail("the samples", std::to_string(std::max<sf_count_t>(written, 0)) + " of " +
                            std::to_string(frameCount) + " frames written");
  }
  if (sf_close(file) != 0) throw card::RuntimeError("WAV: the file cannot be finished");
  return memory.bytes;
}

std::optional<RecordData> ReadWav(const std::filesystem::path& file,
                                  const ChannelUnits& calibration, NotARecord& why) {
  SF_INFO info{};
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
  if (sound == nullptr) {
    why.what = std::string("not a WAV file (") + sf_strerror(nullptr) + ")";
    return std::nullopt;
  }
  const auto close = [&] { sf_close(sound); };
  if (info.channels != 2) {
    why.what =
        "INP2 is missing: the file has " + std::to_string(info.channels) + " channel(s), not 2";
    close();
    return std::nullopt;
  }
  if (info.frames > static_cast<sf_count_t>(kMostSamples)) {
    why = {"sample " + std::to_string(kMostSamples), "more than 32768 samples"};
    close();
    return std::nullopt;
  }
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  ChannelUnits units{};
  if (subtype == SF_FORMAT_PCM_16) {
    // Full scale of the PCM is the converter's: 32768 to 2048 counts.
    units[0].perCount = units[1].perCount = 16;
  } else if (subtype == SF_FORMAT_FLOAT) {
    const char* comment = sf_get_string(sound, SF_STR_COMMENT);
    if (comment != nullptr &&
        std::strncmp(comment, kCommentStart, std::strlen(kCommentStart)) == 0) {
      std::istringstream fields(comment + std::strlen(kCommentStart));
      std::string name, unit;
      double perCount = 1;
      while (fields >> name >> unit >> perCount) {
        if (!UsableFactor(perCount)) {
          why.what = name + "'s factor " + std::to_string(perCount) +
                     " in the file's comment is no usable unit per count";
          close();
          return std::nullopt;
        }
        units[name == "INP2" ? 1 : 0] = {perCount, unit == "V" ? "V" : "counts", unit == "V"};
      }
    } else {
      units = calibration;  // another program's float WAV: counts, or the operator's volts
    }
  } else {
    why.what = "a WAV file of 32-bit float or 16-bit PCM samples is needed";
    close();
    return std::nullopt;
  }
  std::optional<TakenAt> takenAt;
  if (const char* date = sf_get_string(sound, SF_STR_DATE)) takenAt = TakenAtOf(date);
  std::vector<double> frames(static_cast<std::size_t>(info.frames) * 2);
  // PCM read as doubles arrives scaled to +-1: back to its 16-bit steps first.
  sf_command(sound, SFC_SET_NORM_DOUBLE, nullptr, subtype == SF_FORMAT_PCM_16 ? SF_TRUE : SF_FALSE);
  const sf_count_t read = sf_readf_double(sound, frames.data(), info.frames);
  close();
  if (read != info.frames) {
    why.what = "the file ends after " + std::to_string(read) + " of its " +
               std::to_string(info.frames) + " samples";
    return std::nullopt;
  }
  // libsndfile reads a cut file as far as it goes: its header says how far it should.
  const int bytesPerFrame = 2 * (subtype == SF_FORMAT_PCM_16 ? 2 : 4);
  if (const auto data = DataChunk(file); data && data->declared > data->present) {
    why.what = "the file ends after " + std::to_string(data->present / bytesPerFrame) + " of its " +
               std::to_string(data->declared / bytesPerFrame) + " samples";
    return std::nullopt;
  }
  RecordData record;
  record.sampleRateHz = info.samplerate;
  record.takenAt = takenAt;
  for (sf_count_t i = 0; i < read; ++i) {
    for (std::size_t c = 0; c < 2; ++c) {
      double value = frames[static_cast<std::size_t>(2 * i) + c];
      if (subtype == SF_FORMAT_PCM_16) value = std::round(value * 32768.0 / 16) * 16;
      std::string problem;
      const auto count = CountOf(value, units[c].perCount, problem);
      if (!count) {
        why = {"sample " + std::to_string(i), problem};
        return std::nullopt;
      }
      (c == 0 ? record.inp1 : record.inp2).push_back(*count);
    }
  }
  if (record.inp1.empty()) {
    why.what = "no samples in the file";
    return std::nullopt;
  }
  return record;
}

}  // namespace formats
