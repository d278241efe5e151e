// `oscyloskop-record convert IN OUT [--csv-flavour comma|semicolon]`: a record from any file
// the program reads into the format OUT's extension names.
#pragma once

#include <ostream>
#include <string>

#include "formats/csv_file.h"

namespace record_tool {

// Written in the units the input gives, the whole record from --from on. Returns 0; 2 for an
// output extension no format has; 1, with a message on `errors`, for an input that is not a
// record or an output that could not be written, such as a results file (.txt) of more than the
// card's 32768 samples (the message names the --from that takes the file's last 32768).
int Convert(const std::string& in, const std::string& out, formats::CsvFlavour flavour,
            std::ostream& errors);

}  // namespace record_tool
