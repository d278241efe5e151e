// oscyloskop-capture --average N: one record kept for every N taken, their average. The files
// keep whole counts, so each kept record is the average rounded to the nearest count.
#pragma once

#include <optional>

#include "capture/kept_record.h"
#include "traces/record_average.h"

namespace capture {

class AveragedRecords {
 public:
  explicit AveragedRecords(int records);

  // The average of the last N records once N are in (the next N then start), else nothing.
  std::optional<KeptRecord> Add(const KeptRecord& record);

 private:
  int records_;
  traces::RecordAverage average_;
};

}  // namespace capture
