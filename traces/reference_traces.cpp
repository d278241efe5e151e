/*
 * Keeps a short list of reference records, maps their samples onto a record of another rate, and
 * builds a reference from a file. Remove and SetShown ignore an index past the end.
 */
#include "traces/reference_traces.h"

#include <algorithm>

namespace traces {

double PositionOnRecord(const ReferenceTrace& reference, std::size_t i, double recordRateHz) {
  const double own = reference.data.sampleRateHz;
  const double at = static_cast<double>(i);
  // Written as !(rate > 0) so that a NaN rate also counts as unknown. Past this test, sample 10 of
  // a 1 kHz reference lands at 20 on a 2 kHz record.
  if (!(own > 0) || !(recordRateHz > 0) || own == recordRateHz) return at;
  return at * recordRateHz / own;
}

bool ReferenceTraces::Add(ReferenceTrace reference) {
  if (references_.size() >= kMost) return false;
  references_.push_back(std::move(reference));
  return true;
}

void ReferenceTraces::Remove(std::size_t index) {
  if (index < references_.size()) {
    references_.erase(references_.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void ReferenceTraces::SetShown(std::size_t index, bool shown) {
  if (index < references_.size()) references_[index].shown = shown;
}

std::string ReferenceTraces::FreeName() const {
  // Ends because the list is finite; with numbers 1 and 3 taken it returns 2.
  for (std::size_t n = 1;; ++n) {
    const std::string name = "Wzorzec " + std::to_string(n);
    if (std::none_of(references_.begin(), references_.end(),
                     [&](const ReferenceTrace& r) { return r.name == name; })) {
      return name;
    }
  }
}

std::optional<ReferenceTrace> ReferenceFromFile(const std::filesystem::path& file,
                                                std::string& problem) {
  formats::ReadRecordFile read = formats::ReadRecord(file);
  // problem is written only on this path; success leaves the caller's string untouched.
  if (!read.record) {
    problem = read.problem.where.empty() ? read.problem.what
                                         : read.problem.where + ": " + read.problem.what;
    return std::nullopt;
  }
  ReferenceTrace reference;
  reference.name = file.filename().string();
  reference.source = file.string();
  reference.data = std::move(*read.record);
  reference.units = read.units;
  return reference;
}

}  // namespace traces
