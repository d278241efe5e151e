// A record read from a file of any format the program reads, and a record to play through the
// simulated card; without Qt, for the folders that take records and never use it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "card/ports.h"
#include "formats/file_record.h"
#include "formats/record_data.h"

namespace formats {

struct ReadRecordFile {
  std::optional<RecordData> record;
  NotARecord problem;
  ChannelUnits units{};              // what the record's values are in
  std::vector<std::string> notices;  // what was left out, cut or scaled, to be said
};
// .sr, .csv, .wav by their extension; anything else as a results file of this program. The
// channels, the part taken and the rule for values that are not counts: see RecordOf. The
// card's 32768 samples at most unless `options.most` says otherwise.
ReadRecordFile ReadRecord(const std::filesystem::path& file, const ChannelUnits& calibration = {},
                          const ReadOptions& options = {});

// A record to play through the simulated card (--replay): any file ReadRecord reads, values in
// volts of this program's older files turned into counts with the calibration of the range
// "zakres nap. wej." off (a file does not say its range), with the file's rate and units. The
// card's memory holds 32768 samples: a longer file gives those from `options.from` on, whatever
// `options.most` says, and a notice names what was left out.
struct Replay {
  std::vector<card::SamplePair> samples;
  double sampleRateHz = 0;  // 0 when the file does not say
  ChannelUnits units{};
  std::vector<std::string> notices;
};
// Nothing, and "FILE: where: why", for a file that is not a record.
std::optional<Replay> ReadReplay(const std::filesystem::path& file,
                                 const measurements::Calibration& calibration,
                                 const ReadOptions& options, std::string& why);

// The rate table's text for a rate ("12,5MHz"), else the rate in hertz.
std::string RateTextOf(double hz);

}  // namespace formats
