// `oscyloskop-record measure [--csv] FILE...`: the measurements of saved records.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "formats/record_file.h"

namespace record_tool {

// The units files in volts are read back with (the operator's calibration, when main() sets
// it); counts otherwise.
formats::ChannelUnits CalibrationUnits();
void SetCalibrationUnits(const formats::ChannelUnits& units);
// What of each file is taken (--channels, --from); without them, the channels named INP1 and
// INP2 (else the first two) and every sample of the file, however many.
void SetReadOptions(const formats::ReadOptions& options);
formats::ReadOptions ReadOptions();

// A file read with those, its notices said on `errors` as "oscyloskop-record: FILE: notice",
// or its problem as ReportUnreadable says it.
formats::ReadRecordFile ReadFile(const std::string& file, std::ostream& errors);

// "oscyloskop-record: FILE[: where]: what" on `errors`.
void ReportUnreadable(const std::string& file, const formats::NotARecord& why,
                      std::ostream& errors);

// Measures each file: a block of text per file, or with `csv` a header row and one line per
// file. A file that cannot be read is named on `errors` with its line and reason and the others
// are still measured. Values in the units the file gives (volts where it names them or where
// they had to be scaled), else counts. Returns 0, or 1 when any file could not be read.
int Measure(const std::vector<std::string>& files, bool csv, std::ostream& out,
            std::ostream& errors);

}  // namespace record_tool
