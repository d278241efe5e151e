// Reference traces ("Wzorzec"): up to four records kept beside the live one, each with the
// settings it was taken with (rate, length, units) so that it is drawn and read as it was, not
// as today's controls would have it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/read_record.h"
#include "formats/record_data.h"

namespace traces {

struct ReferenceTrace {
  std::string name;    // "Wzorzec 1", or the file's name
  std::string source;  // what it was taken from: the record's time or the file's path
  formats::RecordData data;
  formats::ChannelUnits units{};
  bool shown = true;

  std::size_t Samples() const { return data.inp1.size(); }
};

// Where a reference's sample i lies on a record taken at `recordRateHz`, in that record's
// samples: the same instant after the record's start. A reference at the record's rate (or
// either rate unknown) keeps its own sample numbers.
double PositionOnRecord(const ReferenceTrace& reference, std::size_t i, double recordRateHz);

class ReferenceTraces {
 public:
  static constexpr std::size_t kMost = 4;

  // False when four are kept already.
  bool Add(ReferenceTrace reference);
  void Remove(std::size_t index);
  void SetShown(std::size_t index, bool shown);
  const std::vector<ReferenceTrace>& All() const { return references_; }
  std::size_t Size() const { return references_.size(); }
  // "Wzorzec N" with the lowest N no kept reference is named.
  std::string FreeName() const;

 private:
  std::vector<ReferenceTrace> references_;
};

// A record file of any format the program reads, as a reference: its samples exactly, its rate
// and units. Nothing, and the reader's problem in `problem`, when it is no record.
std::optional<ReferenceTrace> ReferenceFromFile(const std::filesystem::path& file,
                                                std::string& problem);

}  // namespace traces
