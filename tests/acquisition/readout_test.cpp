/*
 * Checks how words from the sample memory become two buffers and then two chart series. The memory
 * port hands out one stale word and then n + 1 samples, which are stored from index n down to 0;
 * plotting runs from index 0 up. The preview does both steps for 512 samples without starting the
 * card.
 */
#include "acquisition/readout.h"

#include <gtest/gtest.h>

#include "tests/support/fake_chart.h"
#include "tests/support/recording_ports.h"

namespace {

using acquisition::clBlue;
using acquisition::clRed;
using acquisition::SampleBuffers;
using testing_support::FakeChart;
using testing_support::RecordingPorts;

constexpr card::Port kBase = 0x300;
constexpr card::Port kMemory = 0x308;

// Channel 1 goes in the low half and channel 2 in the high half, both as raw codes that decode to
// code - 2047. Channel 2 is widened before the shift to keep the shift unsigned.
std::uint32_t Word(std::uint16_t ch1, std::uint16_t ch2) {
  return ch1 | (std::uint32_t{ch2} << 16);
}

// The three words decode to 0, 1 and -1, so a stale word kept by mistake would put 0 at index 1.
TEST(ReadSampleMemoryTest, DropsFirstWordAndFillsFromNDownToZero) {
  RecordingPorts ports;
  ports.scripted[kMemory] = {Word(2047, 2047), Word(2048, 2048), Word(2046, 2046)};
  auto buffers = std::make_unique<SampleBuffers>();
  buffers->Inp1[2] = 77;
  buffers->Inp2[2] = 88;
  acquisition::ReadSampleMemory(ports, kBase, *buffers, 1);
  EXPECT_EQ(buffers->Inp1[1], 1);
  EXPECT_EQ(buffers->Inp1[0], -1);
  EXPECT_EQ(buffers->Inp2[1], 1);
  EXPECT_EQ(buffers->Inp2[0], -1);
  EXPECT_EQ(buffers->Inp1[2], 77);  // above n: untouched
  EXPECT_EQ(buffers->Inp2[2], 88);
  EXPECT_EQ(ports.log.size(), 3u);
  EXPECT_EQ(ports.CountReads(kMemory), 3u);
}

TEST(ReadSampleMemoryTest, FullRecordReads32769WordsNewestToIndexN) {
  RecordingPorts ports;
  auto& queue = ports.scripted[kMemory];
  queue.push_back(0);  // stale
  // The channels run in opposite directions, so a swap would show. As 32767 % 4096 = 4095, the
  // last word decodes to 2048 on channel 1 and -2047 on channel 2.
  for (std::uint32_t k = 0; k < 32768; ++k) queue.push_back(Word(k % 4096, 4095 - k % 4096));
  auto buffers = std::make_unique<SampleBuffers>();
  acquisition::ReadSampleMemory(ports, kBase, *buffers, 32767);
  EXPECT_EQ(ports.CountReads(kMemory), 32769u);
  EXPECT_EQ(buffers->Inp1[32767], 0 - 2047);  // the first stored word
  EXPECT_EQ(buffers->Inp1[0], 4095 - 2047);   // the last word read: k = 32767
  EXPECT_EQ(buffers->Inp2[0], 0 - 2047);
}

// 0xFFFC + 8 is 0x10004, which has to wrap to port 0x0004. With n = 0 there are two reads: the
// stale word and one sample.
TEST(ReadSampleMemoryTest, PortWrapAddressesMemoryAt16Bits) {
  RecordingPorts ports;
  auto buffers = std::make_unique<SampleBuffers>();
  acquisition::ReadSampleMemory(ports, 0xFFFC, *buffers, 0);
  EXPECT_EQ(ports.CountReads(0x0004), 2u);
}

// The buffers are filled past index 511 to show that the plot stops there. The point left in
// series 0 would make 513 if the series were not cleared first.
TEST(PlotSamplesTest, ClearsThenAppendsNPlusOnePointsPerChannel) {
  auto buffers = std::make_unique<SampleBuffers>();
  for (int i = 0; i < 600; ++i) {
    buffers->Inp1[i] = i;
    buffers->Inp2[i] = -i;
  }
  FakeChart chart;
  chart.series[0].push_back({0, 999, clRed});  // an earlier record's points
  acquisition::PlotSamples(chart, *buffers, 511);
  EXPECT_EQ(chart.clears, (std::vector<int>{0, 1}));
  ASSERT_EQ(chart.series[0].size(), 512u);
  ASSERT_EQ(chart.series[1].size(), 512u);
  EXPECT_TRUE(chart.series[2].empty());
  EXPECT_TRUE(chart.series[3].empty());
  for (std::size_t i = 0; i < 512; ++i) {
    EXPECT_EQ(chart.series[0][i].x, i);
    EXPECT_EQ(chart.series[0][i].value, static_cast<double>(i));
    EXPECT_EQ(chart.series[0][i].color, clRed);
    EXPECT_EQ(chart.series[1][i].value, -static_cast<double>(i));
    EXPECT_EQ(chart.series[1][i].color, clBlue);
  }
}

// The buffers still hold the long record at the second call, so only the last index passed in
// limits what is plotted.
TEST(PlotSamplesTest, ShortPlotAfterLongRecordShowsOnlyItsFirstSamples) {
  auto buffers = std::make_unique<SampleBuffers>();
  for (int i = 0; i < 32768; ++i) buffers->Inp1[i] = i;
  FakeChart chart;
  acquisition::PlotSamples(chart, *buffers, 32767);
  EXPECT_EQ(chart.series[0].size(), 32768u);
  acquisition::PlotSamples(chart, *buffers, 511);
  ASSERT_EQ(chart.series[0].size(), 512u);
  EXPECT_EQ(chart.series[0].back().value, 511);
  EXPECT_EQ(chart.series[0].back().x, 511);
}

TEST(ShowMemoryPreviewTest, ReadsAndPlots512WithoutCommandOrWait) {
  RecordingPorts ports;
  // Codes 5 above and 5 below 2047 decode to 5 and -5.
  ports.fallback[kMemory] = Word(2047 + 5, 2047 - 5);
  auto buffers = std::make_unique<SampleBuffers>();
  FakeChart chart;
  acquisition::ShowMemoryPreview(ports, kBase, *buffers, chart);
  EXPECT_EQ(ports.CountReads(kMemory), 513u);
  EXPECT_EQ(ports.log.size(), 513u);  // no command, no status read
  EXPECT_EQ(chart.series[0].size(), 512u);
  EXPECT_EQ(buffers->Inp1[511], 5);
  EXPECT_EQ(buffers->Inp2[0], -5);
  EXPECT_EQ(buffers->Inp1[512], 0);  // beyond the preview the buffers stay 0
  EXPECT_EQ(buffers->Inp2[32767], 0);
}

}  // namespace
