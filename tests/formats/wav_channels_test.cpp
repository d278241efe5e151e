// WAV files of many channels keep only the channels taken, and a WAV read from a FIFO is read
// once, through the one descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "formats/record_file.h"
#include "formats/wav_file.h"
#include "tests/support/temp_dir.h"

namespace {

using formats::ReadOptions;
using testing_support::ReadAll;
using testing_support::TempDir;

constexpr int kChannels = 64;
constexpr std::size_t kFrames = 33000;  // more than the card's 32768

// A different count in every channel at every frame, well inside the converter's range.
std::int32_t CountAt(std::size_t channel, std::size_t frame) {
  return static_cast<std::int32_t>((channel * 31 + frame * 7) % 4001) - 2000;
}

// 16-bit PCM, so that each value is a whole count (16 per count at the converter's full scale).
std::filesystem::path ManyChannelWav(const TempDir& dir) {
  const auto file = dir / "many.wav";
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = kChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::vector<short> pcm(kFrames * kChannels);
  for (std::size_t i = 0; i < kFrames; ++i) {
    for (std::size_t c = 0; c < kChannels; ++c) {
      pcm[i * kChannels + c] = static_cast<short>(CountAt(c, i) * 16);
    }
  }
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(sf_writef_short(sound, pcm.data(), kFrames), static_cast<sf_count_t>(kFrames));
  sf_close(sound);
  return file;
}

std::vector<std::int32_t> Expected(std::size_t channel, std::size_t from, std::size_t n) {
  std::vector<std::int32_t> counts;
  for (std::size_t i = from; i < from + n; ++i) counts.push_back(CountAt(channel, i));
  return counts;
}

struct ChoiceCase {
  const char* name;
  std::vector<std::string> channels;
  std::size_t from;
  std::size_t inp1, inp2;  // indexes of the channels taken
  std::size_t kept;
};

class ManyChannelsTest : public testing::TestWithParam<ChoiceCase> {};

// Every channel is named; only the ones taken hold values, at most the card's record of them,
// and they are those channels' values exactly.
TEST_P(ManyChannelsTest, OnlyTheChannelsTakenKeepTheirValues) {
  const ChoiceCase& c = GetParam();
  TempDir dir;
  const auto file = ManyChannelWav(dir);
  const ReadOptions options{c.channels, c.from};
  formats::NotARecord why;
  const auto found = formats::ReadWavChannels(file, options, why);
  ASSERT_TRUE(found) << why.what;
  ASSERT_EQ(found->channels.size(), static_cast<std::size_t>(kChannels));
  EXPECT_EQ(found->totalSamples, kFrames);
  EXPECT_EQ(found->firstSample, c.from);
  for (std::size_t i = 0; i < found->channels.size(); ++i) {
    const formats::FileChannel& channel = found->channels[i];
    EXPECT_EQ(channel.name, std::to_string(i + 1));
    EXPECT_EQ(channel.total, kFrames) << channel.name;
    if (i == c.inp1 || i == c.inp2) {
      const std::vector<std::int32_t> expected = Expected(i, c.from, c.kept);
      EXPECT_EQ(channel.values, std::vector<double>(expected.begin(), expected.end()))
          << channel.name;
    } else {
      EXPECT_TRUE(channel.values.empty()) << channel.name << " keeps " << channel.values.size();
    }
  }

  // The record made of them: the same counts.
  const formats::ReadRecordFile read = formats::ReadRecord(file, {}, options);
  ASSERT_TRUE(read.record) << read.problem.what;
  const auto counts = [&](std::size_t channel) {
    const auto expected = Expected(channel, c.from, c.kept);
    return std::vector<double>(expected.begin(), expected.end());
  };
  EXPECT_EQ(read.record->inp1, counts(c.inp1));
  EXPECT_EQ(read.record->inp2, counts(c.inp2));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ManyChannelsTest,
    testing::Values(ChoiceCase{"TheFirstTwo", {}, 0, 0, 1, 32768},
                    ChoiceCase{"ByNumber", {"37", "5"}, 0, 36, 4, 32768},
                    ChoiceCase{"TheLastFromALaterSample", {"64", "1"}, 1000, 63, 0, 32000},
                    ChoiceCase{"NearTheEnd", {"2", "63"}, 32900, 1, 62, 100},
                    ChoiceCase{"OneTwice", {"9", "9"}, 5, 8, 8, 32768}),
    [](const auto& info) { return std::string(info.param.name); });

// A name not in the file keeps no values, and the record names the file's channels.
TEST(WavChannelsTest, AMissingChannelKeepsNothing) {
  TempDir dir;
  const auto file = ManyChannelWav(dir);
  const ReadOptions options{{"3", "65"}, 0};
  formats::NotARecord why;
  const auto found = formats::ReadWavChannels(file, options, why);
  ASSERT_TRUE(found) << why.what;
  ASSERT_EQ(found->channels.size(), static_cast<std::size_t>(kChannels));
  for (const formats::FileChannel& channel : found->channels) {
    EXPECT_TRUE(channel.values.empty()) << channel.name;
  }
  const formats::ReadRecordFile read = formats::ReadRecord(file, {}, options);
  EXPECT_FALSE(read.record);
  EXPECT_EQ(read.problem.what.substr(0, 52),
            "no channel '65' in the file (its channels: '1', '2',");
  EXPECT_NE(read.problem.what.find(", '64')"), std::string::npos) << read.problem.what;
}

// The whole of `bytes` written into the FIFO by a thread of its own, as another program would,
// while ReadRecord reads it. Nothing in the test waits on time but the bound on a hang.
formats::ReadRecordFile ReadThroughFifo(const std::filesystem::path& fifo, std::string bytes,
                                        const ReadOptions& options) {
  std::signal(SIGPIPE, SIG_IGN);  // a reader that leaves early is a failure, not a crash
  auto written = std::make_shared<std::promise<bool>>();
  auto read = std::make_shared<std::promise<formats::ReadRecordFile>>();
  std::future<bool> writerDone = written->get_future();
  std::future<formats::ReadRecordFile> readerDone = read->get_future();
  // Detached, with their own copies: on a hang the test fails instead of waiting forever.
  std::thread([fifo, bytes = std::move(bytes), written] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    bool complete = fd >= 0;
    for (std::size_t at = 0; complete && at < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (n < 0 && errno == EINTR) continue;
      complete = n > 0;
      if (complete) at += static_cast<std::size_t>(n);
    }
    if (fd >= 0) ::close(fd);
    written->set_value(complete);
  }).detach();
  std::thread([fifo, options, read] {
    read->set_value(formats::ReadRecord(fifo, {}, options));
  }).detach();
  constexpr auto kHang = std::chrono::seconds(60);
  if (readerDone.wait_for(kHang) != std::future_status::ready) {
    ADD_FAILURE() << "reading the FIFO hangs";
    return {};
  }
  if (writerDone.wait_for(kHang) != std::future_status::ready) {
    ADD_FAILURE() << "the writer hangs";
  } else {
    EXPECT_TRUE(writerDone.get()) << "the reader left before the end";
  }
  return readerDone.get();
}

// This program's own WAV, another program's of many channels from a later sample, and a writer
// that writes nothing, each through a FIFO several times over.
TEST(WavFifoTest, AFifoIsReadOnceToTheRightValues) {
  TempDir dir;
  formats::RecordData own;
  own.sampleRateHz = 2.5e6;
  for (std::size_t i = 0; i < 5000; ++i) {
    own.inp1.push_back(CountAt(0, i));
    own.inp2.push_back(CountAt(1, i));
  }
  const formats::ChannelUnits volts{measurements::ValueUnit{0.005, measurements::Unit::Volts},
                                    measurements::ValueUnit{0.05, measurements::Unit::Volts}};
  const std::string ownBytes = formats::RecordBytes(own, volts, formats::Format::Wav).toStdString();
  const std::string manyBytes = ReadAll(ManyChannelWav(dir));
  const auto fifo = dir / "stream.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const formats::ReadRecordFile mine = ReadThroughFifo(fifo, ownBytes, {});
    ASSERT_TRUE(mine.record) << mine.problem.what;
    EXPECT_EQ(mine.record->inp1, own.inp1);
    EXPECT_EQ(mine.record->inp2, own.inp2);
    EXPECT_EQ(mine.record->sampleRateHz, own.sampleRateHz);
    EXPECT_EQ(mine.units[0].perCount, volts[0].perCount);
    EXPECT_EQ(mine.units[1].perCount, volts[1].perCount);

    const formats::ReadRecordFile many = ReadThroughFifo(fifo, manyBytes, {{"60", "3"}, 700});
    ASSERT_TRUE(many.record) << many.problem.what;
    const auto inp1 = Expected(59, 700, 32300), inp2 = Expected(2, 700, 32300);
    EXPECT_EQ(many.record->inp1, std::vector<double>(inp1.begin(), inp1.end()));
    EXPECT_EQ(many.record->inp2, std::vector<double>(inp2.begin(), inp2.end()));

    const formats::ReadRecordFile nothing = ReadThroughFifo(fifo, std::string(), {});
    EXPECT_FALSE(nothing.record);
    EXPECT_EQ(nothing.problem.what, "the file is empty");
  }
}

}  // namespace
