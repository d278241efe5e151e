// Damaged and hostile record files: each refused with what is wrong, quickly and without
// allocating what the file claims, so the other files of the same command still get read.
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <numbers>

#include "formats/record_file.h"
#include "tests/support/temp_dir.h"

namespace {

using formats::Format;
using formats::RecordData;
using testing_support::TempDir;

RecordData Record(std::size_t n) {
  RecordData record;
  record.sampleRateHz = 1e3;
  for (std::size_t i = 0; i < n; ++i) {
    record.inp1.push_back(static_cast<std::int32_t>(
        std::lround(1500 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 100))));
    record.inp2.push_back(i % 64 < 16 ? 1000 : -1000);
  }
  return record;
}

std::string Bytes(const RecordData& record, Format format) {
  return formats::RecordBytes(record, {}, format).toStdString();
}

// A session of this program with its members changed: `replace` maps a member's name to new
// bytes, or to nothing to remove it.
std::string EditedSession(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& edits,
    const TempDir& dir) {
  const auto path = dir.Write("edit.sr", Bytes(Record(64), Format::Sigrok));
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), 0, &error);
  EXPECT_NE(archive, nullptr);
  std::vector<std::string> kept;  // libzip reads the buffers at zip_close
  kept.reserve(edits.size());
  for (const auto& [name, bytes] : edits) {
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
    if (!bytes) {
      EXPECT_EQ(zip_delete(archive, static_cast<zip_uint64_t>(index)), 0);
      continue;
    }
    kept.push_back(*bytes);
    zip_source_t* source = zip_source_buffer(archive, kept.back().data(), kept.back().size(), 0);
    EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  EXPECT_EQ(zip_close(archive), 0);
  return testing_support::ReadAll(path);
}

std::string Floats(std::initializer_list<float> values) {
  std::string bytes;
  for (const float value : values) bytes.append(reinterpret_cast<const char*>(&value), 4);
  return bytes;
}

// A WAV (RIFF, or RIFX with big-endian sizes) whose LIST chunk holds, after a comment, a member
// claiming `claimed` bytes. libsndfile jumps back 16 bytes there, onto bytes that lead it to the
// same member again, and never returns: the reader must refuse the file before it opens it.
// `shortFact`: a "fact" chunk of size 0 before the LIST, which libsndfile reads 4 bytes long
// (and so finds the LIST where the sizes alone would not).
std::string WavWithListMember(std::uint32_t claimed, bool bigEndian, bool shortFact = false) {
  const auto word = [bigEndian](std::uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
      text += static_cast<char>(value >> shift & 0xFF);
    }
    return text;
  };
  const auto chunk = [&word](const std::string& id, const std::string& body) {
    return id + word(static_cast<std::uint32_t>(body.size()), 4) + body;
  };
  // One channel of 16-bit PCM at 8 kHz.
  const std::string format =
      word(1, 2) + word(1, 2) + word(8000, 4) + word(16000, 4) + word(2, 2) + word(16, 2);
  const std::string list =
      "INFO" + chunk("ICMT", std::string(8, '\xFF')) + std::string(4, '\xFF') + word(claimed, 4);
  const std::string fact = shortFact ? "fact" + word(0, 4) + word(32, 4) : std::string();
  const std::string body = "WAVE" + chunk("fmt ", format) + fact + chunk("LIST", list) +
                           chunk("data", std::string(64, '\0'));
  return chunk(bigEndian ? "RIFX" : "RIFF", body);
}

struct Damage {
  const char* name;
  const char* file;
  std::function<std::string(const TempDir&)> content;
  std::string what;
};

void PrintTo(const Damage& damage, std::ostream* out) {
  *out << damage.name;
}

class DamagedFileTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedFileTest, IsRefusedSayingWhatIsWrong) {
  TempDir dir;
  const std::string content = GetParam().content(dir);
  const formats::ReadRecordFile read = formats::ReadRecord(dir.Write(GetParam().file, content));
  ASSERT_FALSE(read.record);
  EXPECT_EQ(read.problem.what, GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    testing::Values(
        // 1024 stereo float frames after a header: cut to 4000 bytes.
        Damage{"WavCut", "cut.wav",
               [](const TempDir&) { return Bytes(Record(1024), Format::Wav).substr(0, 4000); },
               "the file ends after " +
                   std::to_string((4000 - (Bytes(Record(1024), Format::Wav).size() - 8192)) / 8) +
                   " of its 1024 samples"},
        // The member at byte 64 (after the header, the format chunk, "INFO" and the comment).
        Damage{"WavListMemberOfFourGiB", "list.wav",
               [](const TempDir&) { return WavWithListMember(0xFFFFFFF0, false); },
               "the file's LIST chunk is damaged: its member at byte 64 claims 4294967280 bytes"},
        Damage{"WavBigEndianListMemberOfFourGiB", "rifx.wav",
               [](const TempDir&) { return WavWithListMember(0xFFFFFFEF, true); },
               "the file's LIST chunk is damaged: its member at byte 64 claims 4294967279 bytes"},
        Damage{"WavListMemberAfterShortFact", "fact.wav",
               [](const TempDir&) { return WavWithListMember(0xFFFFFFF0, false, true); },
               "the file's LIST chunk is damaged: its member at byte 76 claims 4294967280 bytes"},
        Damage{"WavEmpty", "empty.wav", [](const TempDir&) { return std::string(); },
               "the file is empty"},
        Damage{"CsvEmpty", "empty.csv", [](const TempDir&) { return std::string(); },
               "the file is empty"},
        Damage{"ResultsFileEmpty", "empty.txt", [](const TempDir&) { return std::string(); },
               "the file is empty"},
        Damage{"SigrokMissingInp2", "missing.sr",
               [](const TempDir& dir) {
                 return EditedSession({{"analog-1-2-1", std::nullopt}}, dir);
               },
               "INP2's samples (member analog-1-2-1) are missing"},
        Damage{"SigrokUnequalChannels", "unequal.sr",
               [](const TempDir& dir) {
                 return EditedSession(
                     {{"analog-1-1-1", Floats({1, 2, 3, 4})}, {"analog-1-2-1", Floats({1, 2})}},
                     dir);
               },
               "'INP1' has 4 samples and 'INP2' 2"},
        // Ten megabytes of zeros deflate to a few kilobytes: counted by the member's size, only
        // the record's part inflated.
        Damage{"SigrokBomb", "bomb.sr",
               [](const TempDir& dir) {
                 return EditedSession({{"analog-1-1-1", std::string(10 << 20, '\0')}}, dir);
               },
               "'INP1' has 2621440 samples and 'INP2' 64"},
        Damage{"SigrokHugeMetadata", "metadata.sr",
               [](const TempDir& dir) {
                 return EditedSession({{"metadata", std::string(1 << 20, '#')}}, dir);
               },
               "member metadata is larger than a record can be"},
        Damage{"SigrokFactorZero", "zero.sr",
               [](const TempDir& dir) {
                 return EditedSession({{"oscyloskop-units", "INP1 V 0\nINP2 counts 1\n"}}, dir);
               },
               "INP1's factor 0 in oscyloskop-units is no usable unit per count"},
        Damage{"SigrokFactorNegative", "negative.sr",
               [](const TempDir& dir) {
                 return EditedSession({{"oscyloskop-units", "INP1 V 0.005\nINP2 V -1\n"}}, dir);
               },
               "INP2's factor -1 in oscyloskop-units is no usable unit per count"},
        Damage{"SigrokFactorHuge", "huge.sr",
               [](const TempDir& dir) {
                 return EditedSession({{"oscyloskop-units", "INP1 V 1e300\nINP2 V 1\n"}}, dir);
               },
               "INP1's factor 1.0000000000000001e+300 in oscyloskop-units is no usable unit per "
               "count"},
        Damage{"SigrokRateUnreadable", "rate.sr",
               [](const TempDir& dir) {
                 return EditedSession({{"metadata",
                                        "[global]\nsigrok version=0.5.2\n\n[device 1]\n"
                                        "samplerate=fast\ntotal analog=2\n"
                                        "analog1=INP1\nanalog2=INP2\n"}},
                                      dir);
               },
               "the session's sample rate 'fast' cannot be read"},
        Damage{"SigrokEmpty", "empty.sr", [](const TempDir&) { return std::string(); },
               "the file is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
