#include "capture/averaged_records.h"

#include <cmath>

namespace capture {

AveragedRecords::AveragedRecords(int records) : records_(records) {
  average_.Set(traces::AverageMode::Linear, records);
}

std::optional<KeptRecord> AveragedRecords::Add(const KeptRecord& record) {
  average_.Add(record.data.inp1, record.data.inp2, acquisition::AlikeKey(record.settings));
  if (average_.Count() < records_) return std::nullopt;
  KeptRecord averaged = record;  // the last record's settings, time and units
  for (std::size_t c = 0; c < 2; ++c) {
    auto& counts = c == 0 ? averaged.data.inp1 : averaged.data.inp2;
    const auto& values = average_.Values()[c];
    for (std::size_t i = 0; i < counts.size(); ++i) {
      counts[i] = static_cast<std::int32_t>(std::lround(values[i]));
    }
  }
  average_.Restart();
  return averaged;
}

}  // namespace capture
