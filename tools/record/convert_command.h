// `oscyloskop-record convert IN OUT [--csv-flavour comma|semicolon]`: a record from any file
// the program reads into the format OUT's extension names.
#pragma once

#include <ostream>
#include <string>

#include "formats/csv_file.h"

namespace record_tool {

// Written in the units the input gives. Returns 0; 2 for an output extension no format has; 1,
// with a message on `errors`, for an input that is not a record or an output that could not be
// written.
int Convert(const std::string& in, const std::string& out, formats::CsvFlavour flavour,
            std::ostream& errors);

}  // namespace record_tool
