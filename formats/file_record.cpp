/*
 * Turns the channels a reader found in a file into a two-input record, with INP1 and INP2 held as
 * converter counts and a unit for each. RecordOf drives the work: it settles which channel feeds
 * which input, checks that the two match in length, then converts the values or scales them to
 * fit. What the user should know gathers in `notices`, while the first problem that stops the
 * reading goes into `why` and ends it with an empty result. Small parsers for channel names and
 * sample numbers sit beside it, with a compact map from samples to file lines that lets a message
 * point at the line at fault.
 */
#include "formats/file_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "formats/sample_checks.h"

namespace formats {
namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes of a UTF-8 name can be where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string NamesOf(const std::vector<FileChannel>& channels) {
  std::string names;
  for (const FileChannel& channel : channels) {
    names += (names.empty() ? "'" : ", '") + channel.name + "'";
  }
  return names.empty() ? "none" : names;
}

// An exact match anywhere wins over one that differs only in case, so with channels "a" and "A"
// the name "A" finds the second. Among equal names the first is taken.
int IndexNamed(const std::vector<FileChannel>& channels, const std::string& name) {
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (channels[i].name == name) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (Lower(channels[i].name) == Lower(name)) return static_cast<int>(i);
  }
  return kNoChannel;
}

}  // namespace

void SampleLines::Add(int line) {
  if (runs_.empty() ||
      line - runs_.back().firstLine != static_cast<long long>(count_ - runs_.back().firstSample)) {
    runs_.push_back({count_, line});
  }
  ++count_;
}

int SampleLines::operator[](std::size_t sample) const {
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), sample,
                       [](std::size_t s, const Run& run) { return s < run.firstSample; });
  const Run& run = *std::prev(after);
  return run.firstLine + static_cast<int>(sample - run.firstSample);
}

// Gives the channel indexes for INP1 and INP2, in that order; kNoChannel may stand only in the
// second place. Names in the options come first, then channels called INP1 and INP2, then the
// order in the file. A reader may keep values only for the channels chosen here, so RecordOf must
// be given the options the file was read with.
std::optional<std::array<int, 2>> ChosenChannels(const std::vector<FileChannel>& channels,
                                                 const ReadOptions& options,
                                                 std::vector<std::string>& notices,
                                                 NotARecord& why) {
  if (!options.channels.empty()) {
    std::array<int, 2> chosen{kNoChannel, kNoChannel};
    for (std::size_t c = 0; c < std::min<std::size_t>(2, options.channels.size()); ++c) {
      chosen[c] = IndexNamed(channels, options.channels[c]);
      if (chosen[c] == kNoChannel) {
        why.what = "no channel '" + options.channels[c] +
                   "' in the file (its channels: " + NamesOf(channels) + ")";
        return std::nullopt;
      }
    }
    if (chosen[1] == kNoChannel) notices.push_back("INP2 is 0: one channel was chosen");
    return chosen;
  }
  if (channels.empty()) {
    why.what = "no analog channel in the file";
    return std::nullopt;
  }
  // The names decide only when both are present; with just one of them the choice falls back to
  // file order.
  const int inp1 = IndexNamed(channels, "INP1"), inp2 = IndexNamed(channels, "INP2");
  if (inp1 != kNoChannel && inp2 != kNoChannel) return std::array<int, 2>{inp1, inp2};
  if (channels.size() == 1) {
    notices.push_back("one channel in the file: '" + channels[0].name +
                      "' is taken as INP1, INP2 is 0");
    return std::array<int, 2>{0, kNoChannel};
  }
  if (channels.size() > 2) {
    notices.push_back(std::to_string(channels.size()) + " channels in the file: '" +
                      channels[0].name + "' and '" + channels[1].name +
                      "' are taken as INP1 and INP2 (--channels chooses others)");
  }
  return std::array<int, 2>{0, 1};
}

namespace {

// `i` counts kept samples, so without line numbers the file's own number is found by adding
// firstSample: the sixth value kept from sample 100 on is sample 105.
std::string WhereOf(const FileRecord& file, std::size_t i) {
  if (i < file.lines.size()) return "line " + std::to_string(file.lines[i]);
  return "sample " + std::to_string(file.firstSample + i);
}

bool AllWholeCounts(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) {
    return std::isfinite(v) && v == std::round(v) && v >= card::kLowestSample &&
           v <= card::kHighestSample;
  });
}

}  // namespace

// Accepts one or two names, "A" or "A,B". An empty name is refused wherever it stands ("", "A,",
// ",B"), and so is a third.
std::optional<std::vector<std::string>> ChannelNamesOf(const std::string& text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    names.push_back(text.substr(at, comma - at));
    if (names.back().empty() || names.size() > 2) return std::nullopt;
    if (comma == text.size()) return names;
    at = comma + 1;
  }
}

// The whole text must be digits that fit a std::size_t: from_chars takes no leading space or sign
// here, reports overflow as an error, and stops early at "12x", which the test of `end` catches.
std::optional<std::size_t> SampleNumberOf(const std::string& text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// On failure `notices` and units[0] may already have been written, so the caller should use them
// only with a returned record.
std::optional<RecordData> RecordOf(FileRecord file, const ReadOptions& options, ChannelUnits& units,
                                   std::vector<std::string>& notices, NotARecord& why) {
  for (std::string& notice : file.notices) notices.push_back(std::move(notice));
  const auto chosen = ChosenChannels(file.channels, options, notices, why);
  if (!chosen) return std::nullopt;
  const std::size_t kept = file.channels[static_cast<std::size_t>((*chosen)[0])].values.size();
  if ((*chosen)[1] != kNoChannel) {
    const FileChannel& a = file.channels[static_cast<std::size_t>((*chosen)[0])];
    const FileChannel& b = file.channels[static_cast<std::size_t>((*chosen)[1])];
    // The loops below index either channel up to `kept`, which is INP1's length, so both must hold
    // equally many values.
    if (a.total != b.total || a.values.size() != b.values.size()) {
      why.what = "'" + a.name + "' has " + std::to_string(a.total) + " samples and '" + b.name +
                 "' " + std::to_string(b.total);
      return std::nullopt;
    }
  }
  if (kept == 0) {
    why.what = file.totalSamples == 0
                   ? "no samples in the file"
                   : "the file has " + std::to_string(file.totalSamples) +
                         " samples: none from sample " + std::to_string(options.from) + " on";
    return std::nullopt;
  }
  if (file.totalSamples > file.firstSample + kept) {
    // Only a limit cuts a file short: the card's memory for what is played or shown there.
    const std::string limit = options.most == kMostSamples
                                  ? "the card's memory holds " + std::to_string(kMostSamples)
                                  : std::to_string(options.most) + " at most";
    notices.push_back("the file has " + std::to_string(file.totalSamples) +
                      " samples: " + std::to_string(file.firstSample) + " to " +
                      std::to_string(file.firstSample + kept - 1) + " are taken (" + limit + "), " +
                      std::to_string(file.totalSamples - file.firstSample - kept) +
                      " left out (--from chooses where to start)");
  }

  if (!std::isfinite(file.sampleRateHz) || file.sampleRateHz < 0) {
    why.what = "the sample rate is no finite number of hertz";
    return std::nullopt;
  }
  RecordData record;
  record.sampleRateHz = file.sampleRateHz;
  record.takenAt = file.takenAt;
  for (std::size_t c = 0; c < 2; ++c) {
    std::vector<double>& samples = c == 0 ? record.inp1 : record.inp2;
    if ((*chosen)[c] == kNoChannel) {
      // The absent input is filled with zeros so that both inputs have the same length.
      samples.assign(kept, 0);
      units[c] = {};
      continue;
    }
    FileChannel& channel = file.channels[static_cast<std::size_t>((*chosen)[c])];
    // The values become the record's where they lie (a long file's are the most of what is
    // read); a channel taken as both INP1 and INP2 is copied once, for INP1.
    std::vector<double> values;
    if (c == 0 && (*chosen)[1] == (*chosen)[0]) {
      values = channel.values;
    } else {
      values = std::move(channel.values);
    }
    // Values with a stated unit must convert, and one that does not refuses the file. Without a
    // unit, values pass as counts only if all are whole and within the card's range; otherwise
    // they are scaled below.
    if (channel.unit || (channel.countsIfWhole && AllWholeCounts(values))) {
      const measurements::ValueUnit unit = channel.unit.value_or(measurements::ValueUnit{});
      for (std::size_t i = 0; i < kept; ++i) {
        std::string problem;
        const auto count = CountOf(values[i], unit.perCount, channel.wholeCounts, problem);
        if (!count) {
          why = {WhereOf(file, i), problem};
          return std::nullopt;
        }
        values[i] = *count;
      }
      samples = std::move(values);
      units[c] = unit;
      continue;
    }
    // Another tool's values: the largest magnitude at kScaledLargest counts, none rounded.
    double largest = 0;
    for (std::size_t i = 0; i < kept; ++i) {
      if (!std::isfinite(values[i])) {
        why = {WhereOf(file, i), "value " + std::to_string(values[i]) + " is no number"};
        return std::nullopt;
      }
      largest = std::max(largest, std::fabs(values[i]));
    }
    // The factor must be one every format can carry and read back (see UsableFactor): values
    // smaller than kScaledLargest of its least are taken at that least.
    double perCount = largest > 0 ? largest / kScaledLargest : 1;
    if (perCount > kMostFactor) {
      why.what = "'" + channel.name + "' reaches " + measurements::NumberText(largest, 6) +
                 ": more than 2000 counts of " + measurements::NumberText(kMostFactor, 6) +
                 ", the largest unit per count a record can have";
      return std::nullopt;
    }
    const bool leastFactor = perCount < kLeastFactor;
    if (leastFactor) perCount = kLeastFactor;
    for (double& value : values) value /= perCount;
    samples = std::move(values);
    units[c] = {perCount, measurements::Unit::Volts};
    char factor[40];
    // Significant digits are used because std::to_string writes six decimals and would show a
    // factor of 1e-9 as 0.000000.
    std::snprintf(factor, sizeof factor, "%.6g", perCount);
    notices.push_back("'" + channel.name + "' is not in converter counts: read as " +
                      (c == 0 ? "INP1" : "INP2") + " in volts at " + factor +
                      (leastFactor
                           ? " V per count (the least a record can have: its largest "
                             "magnitude is " +
                                 std::to_string(std::lround(largest / perCount)) + " counts)"
                           : " V per count (its largest magnitude is 2000 counts)"));
  }
  return record;
}

}  // namespace formats
