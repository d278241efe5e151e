#include "fuzz/record_reads.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "card/ports.h"
#include "formats/record_file.h"
#include "formats/sample_checks.h"
#include "fuzz/input_file.h"
#include "measurements/units.h"

namespace fuzz {
namespace {

// A record that does not hold what the reader promises is a fault as much as a crash.
void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

void CheckRecord(const formats::ReadRecordFile& read) {
  if (!read.record) {
    Check(!read.problem.what.empty(), "a file refused without a reason");
    return;
  }
  const formats::RecordData& record = *read.record;
  Check(!record.inp1.empty(), "a record without samples");
  Check(record.inp1.size() == record.inp2.size(), "channels of different lengths");
  Check(record.inp1.size() <= formats::kMostSamples, "more samples than the card holds");
  Check(std::isfinite(record.sampleRateHz) && record.sampleRateHz >= 0, "a rate of no hertz");
  // Counts are held at the samples' ends, another tool's values scaled within them.
  for (const auto* channel : {&record.inp1, &record.inp2}) {
    for (const double value : *channel) {
      Check(std::isfinite(value) && value >= card::kLowestSample && value <= card::kHighestSample,
            "a value outside the samples' range");
    }
  }
}

}  // namespace

void ReadAsRecordFile(const char* extension, const std::uint8_t* data, std::size_t size) {
  static InputFile input(extension);
  const std::filesystem::path& file = input.Hold(data, size);
  const formats::ReadRecordFile read = formats::ReadRecord(file);
  CheckRecord(read);
  if (!read.record || read.record->inp1.size() < 2) return;

  // Again from the middle, with a calibration in volts (the program's older CSVs are read
  // with it), and turned into the card's samples as --replay does.
  measurements::Calibration calibration;
  calibration.voltsPerCount[0] = 0.005;
  formats::ReadOptions options;
  options.from = read.record->inp1.size() / 2;
  std::string why;
  const auto replay = formats::ReadReplay(file, calibration, options, why);
  Check(replay || !why.empty(), "a replay refused without a reason");
  Check(!replay || !replay->samples.empty(), "a replay without samples");
}

}  // namespace fuzz
