// `oscyloskop-record measure [--csv] FILE...`: the measurements of saved records.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "formats/record_data.h"

namespace record_tool {

// The units files in volts are read back with (the operator's calibration, when main() sets
// it); counts otherwise.
formats::ChannelUnits CalibrationUnits();
void SetCalibrationUnits(const formats::ChannelUnits& units);

// "oscyloskop-record: FILE[: where]: what" on `errors`.
void ReportUnreadable(const std::string& file, const formats::NotARecord& why,
                      std::ostream& errors);

// Measures each file: a block of text per file, or with `csv` a header row and one line per
// file. A file that cannot be read is named on `errors` with its line and reason and the others
// are still measured. Returns 0, or 2 when any file could not be read.
int Measure(const std::vector<std::string>& files, bool csv, std::ostream& out,
            std::ostream& errors);

}  // namespace record_tool
