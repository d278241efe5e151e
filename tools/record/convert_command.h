// `oscyloskop-record convert IN OUT [--csv-flavour comma|semicolon]`: a record from any file
// the program reads into the format OUT's extension names.
#pragma once

#include <ostream>
#include <string>

#include "formats/csv_file.h"

namespace record_tool {

// Returns 0, or 2 with a message on `errors` for an input that is not a record, an output
// extension no format has, or an output that could not be written.
int Convert(const std::string& in, const std::string& out, formats::CsvFlavour flavour,
            std::ostream& errors);

}  // namespace record_tool
