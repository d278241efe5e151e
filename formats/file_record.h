// What a reader found in a file, before it becomes a record of the card's two channels: every
// analog channel with its values as the file holds them, and how (if the file says) they turn
// into converter counts.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/record_data.h"
#include "formats/record_time.h"
#include "formats/sample_checks.h"

namespace formats {

struct FileChannel {
  std::string name;            // as the file names it: "INP1", "A0", "CH1", "channel 1"
  std::vector<double> values;  // as the file holds them
  // The unit the file gives its values in, with the value of one count: this program's own
  // files, a "[counts]" column, integer PCM. Without it the values are another tool's (see
  // RecordOf).
  std::optional<measurements::ValueUnit> unit;
  // Whole values in the converter's range are read as counts (a CSV column of counts made
  // elsewhere); false for values that are never counts (a float WAV, a sigrok session).
  bool countsIfWhole = true;
  std::size_t total = 0;  // samples in the file, kept or not
  // The file holds the card's counts as it gave them (the results file, an INP1 or INP2 column
  // without a unit): any value off a whole count is refused.
  bool wholeCounts = false;
};

// The line of each sample a text file gives, held as runs of lines that follow one another (a
// comment or a blank line starts a new run): a long file's lines cost next to nothing.
class SampleLines {
 public:
  void Add(int line);  // the next sample's
  std::size_t size() const { return count_; }
  int operator[](std::size_t sample) const;  // of a sample below size()

 private:
  struct Run {
    std::size_t firstSample;
    int firstLine;
  };
  std::vector<Run> runs_;
  std::size_t count_ = 0;
};

struct FileRecord {
  std::vector<FileChannel> channels;  // the analog channels, in the file's order
  std::size_t firstSample = 0;        // the file's number of the first value kept
  std::size_t totalSamples = 0;       // of the longest channel, kept or not
  double sampleRateHz = 0;            // 0 when the file does not say
  std::optional<TakenAt> takenAt;
  // For text files, the line of each sample, so a refused value is named by its line.
  SampleLines lines;
  std::vector<std::string> notices;  // what the reader left out
};

// What to take from a file: which channels, and which of their samples.
struct ReadOptions {
  // The channels to take as INP1 and INP2, by name (one name: INP2 is 0). Without: the
  // channels named INP1 and INP2, else the first two.
  std::vector<std::string> channels;
  std::size_t from = 0;  // the first sample taken
  // The most samples taken from `from` on: the card's memory for a record that is played
  // through it or shown in its window; kAllSamples for the rest of the file, however long.
  std::size_t most = kMostSamples;
};

// INP2 of a file with one channel, or where one was chosen: 0 throughout.
inline constexpr int kNoChannel = -1;

// The indexes in `channels` of those taken as INP1 and INP2, as `options` choose them (see
// ReadOptions); nothing, with `why`, for a name not in the file. `notices` get the choice made
// for the user. Readers ask it too, to keep only the values of the channels taken.
std::optional<std::array<int, 2>> ChosenChannels(const std::vector<FileChannel>& channels,
                                                 const ReadOptions& options,
                                                 std::vector<std::string>& notices,
                                                 NotARecord& why);

// --channels NAME[,NAME]: one or two names; nothing for an empty name or more than two.
std::optional<std::vector<std::string>> ChannelNamesOf(const std::string& text);
// --from SAMPLE: a whole number from 0.
std::optional<std::size_t> SampleNumberOf(const std::string& text);
// The record of the card's two channels in a file's channels: chosen as `options` say, the
// samples the reader kept from `options.from` on (`options.most` at most), values turned into
// counts; each chosen channel's values become the record's without a copy. Values the file gives no
// unit for are counts when every one is a whole number in the samples' range (and
// countsIfWhole allows); otherwise one factor per channel puts the channel's largest magnitude
// at kScaledLargest counts, and that factor in volts becomes the channel's unit. No value is
// rounded. `units` gets each channel's unit; `notices` what was left out or scaled.
// Where another tool's values are scaled to: clear of the converter's ends (2047 counts), so
// that a channel is read as clipped only where the file's counts say so.
inline constexpr double kScaledLargest = 2000;

std::optional<RecordData> RecordOf(FileRecord file, const ReadOptions& options, ChannelUnits& units,
                                   std::vector<std::string>& notices, NotARecord& why);

}  // namespace formats
