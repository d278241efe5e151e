#include "capture/averaged_records.h"

#include <cstdint>
#include <vector>

namespace capture {

AveragedRecords::AveragedRecords(int records) : records_(records) {
  average_.Set(traces::AverageMode::Linear, records);
}

std::optional<KeptRecord> AveragedRecords::Add(const KeptRecord& record) {
  // The card's records are whole counts, which the average sums exactly.
  const auto counts = [](const std::vector<double>& values) {
    return std::vector<std::int32_t>(values.begin(), values.end());
  };
  average_.Add(counts(record.data.inp1), counts(record.data.inp2),
               acquisition::AlikeKey(record.settings));
  if (average_.Count() < records_) return std::nullopt;
  KeptRecord averaged = record;  // the last record's settings, time and units
  // Kept in its fractions of a count: every format but the results file keeps them.
  averaged.data.inp1 = average_.Values()[0];
  averaged.data.inp2 = average_.Values()[1];
  average_.Restart();
  return averaged;
}

}  // namespace capture
