// Where the card's trigger marker lands in a record, for each record length: the sample the
// measurements leave out.
#include <gtest/gtest.h>

#include "acquisition/readout.h"
#include "acquisition/record_settings.h"
#include "card/control_word.h"
#include "card/simulated/clock.h"
#include "card/simulated/simulated_card.h"

namespace {

// The simulated card below is built without a base of its own, so the commands and reads must use
// its default.
constexpr card::Port kBase = card::SimulatedCard::kDefaultBase;

class TriggerMarkerTest : public testing::TestWithParam<int> {};

// The parameter is the length code. Each length is recorded with the marker off and then on, using
// a new clock and card each time.
TEST_P(TriggerMarkerTest, TheMarkedSampleIsTheOneNamed) {
  const int lengthCode = GetParam();
  const std::uint16_t lastIndex = card::LengthTable(lengthCode).lastIndex;
  for (const bool shown : {false, true}) {
    card::ManualClock clock;
    card::SimulatedCard simulated(clock);
    std::uint32_t konfig = card::StartKonfig(127, 4, lengthCode);
    konfig = card::WithBit(konfig, card::kShowTrigger, shown);
    card::IssueCommand(simulated, kBase, konfig, card::CmdStartRun);
    clock.Advance(std::chrono::seconds(1));
    auto buffers = std::make_unique<acquisition::SampleBuffers>();
    acquisition::ReadSampleMemory(simulated, kBase, *buffers, lastIndex);
    const auto settings = acquisition::RecordSettingsOf(konfig, lastIndex, {});
    const auto marker = acquisition::TriggerMarkerIndex(settings);
    // Stops the test on a mismatch, so the marker is dereferenced below only when it holds an
    // index.
    ASSERT_EQ(marker.has_value(), shown);
    // 2048 is the highest code, 4095 - 2047. None may occur with the marker off, so the single one
    // found with it on is the marker and not a signal peak.
    const auto full =
        std::count(buffers->Inp1.begin(), buffers->Inp1.begin() + lastIndex + 1, 2048);
    if (shown) {
      EXPECT_EQ(buffers->Inp1[*marker], 2048) << "marker at " << *marker;
      EXPECT_EQ(full, 1);
    } else {
      EXPECT_EQ(full, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TriggerMarkerTest, testing::Values(0, 1, 2, 3));

}  // namespace
