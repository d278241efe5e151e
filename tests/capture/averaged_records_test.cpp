// oscyloskop-capture --average N: one kept record per N taken, their average.
#include "capture/averaged_records.h"

#include <gtest/gtest.h>

namespace {

// INP2 is flat at 100 times the second, so a group's average is easy to foresee: seconds 0, 1 and
// 2 give 100, and 3, 4 and 5 give 400. The samples must not be empty, since the last index is the
// size less one.
capture::KeptRecord Record(std::vector<std::int32_t> inp1, int second) {
  capture::KeptRecord record;
  record.settings = acquisition::RecordSettingsOf(
      0, static_cast<std::uint16_t>(inp1.size() - 1),
      std::chrono::system_clock::time_point{} + std::chrono::seconds(second));
  record.data.inp2.assign(inp1.size(), 100 * second);
  record.data.inp1.assign(inp1.begin(), inp1.end());
  return record;
}

TEST(AveragedRecordsTest, KeepsTheAverageOfEachNRecordsInItsFractions) {
  capture::AveragedRecords averaged(3);
  std::vector<capture::KeptRecord> kept;
  const std::vector<std::vector<std::int32_t>> taken{
      {0, 10, -5}, {1, 11, -6}, {1, 13, -6}, {4, 4, 4}, {5, 5, 5}, {9, 9, 9}, {7, 7, 7}};
  for (std::size_t r = 0; r < taken.size(); ++r) {
    // Add hands back a record only when it completes a group of three, here at r = 2 and r = 5.
    if (auto record = averaged.Add(Record(taken[r], static_cast<int>(r)))) {
      kept.push_back(std::move(*record));
    }
  }
  ASSERT_EQ(kept.size(), 2u);  // the seventh waits for two more
  // (0+1+1)/3, (10+11+13)/3, (-5-6-6)/3, never rounded; the last record's time.
  ASSERT_EQ(kept[0].data.inp1.size(), 3u);
  EXPECT_DOUBLE_EQ(kept[0].data.inp1[0], 2.0 / 3);
  EXPECT_DOUBLE_EQ(kept[0].data.inp1[1], 34.0 / 3);
  EXPECT_DOUBLE_EQ(kept[0].data.inp1[2], -17.0 / 3);
  EXPECT_EQ(kept[0].data.inp2, (std::vector<double>{100, 100, 100}));
  EXPECT_EQ(kept[0].settings.capturedAt.time_since_epoch(), std::chrono::seconds(2));
  // The second group starts afresh: (4+5+9)/3 = 6, with nothing carried over from the first.
  EXPECT_EQ(kept[1].data.inp1, (std::vector<double>{6, 6, 6}));
  EXPECT_EQ(kept[1].data.inp2, (std::vector<double>{400, 400, 400}));
}

}  // namespace
