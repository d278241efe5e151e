// `oscyloskop-record measure [--csv] FILE...`: the measurements of saved records.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace record_tool {

// Measures each file: a block of text per file, or with `csv` a header row and one line per
// file. A file that cannot be read is named on `errors` with its line and reason and the others
// are still measured. Returns 0, or 2 when any file could not be read.
int Measure(const std::vector<std::string>& files, bool csv, std::ostream& out,
            std::ostream& errors);

}  // namespace record_tool
