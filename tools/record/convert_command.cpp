#include "tools/record/convert_command.h"

#include <QString>

#include "errors/runtime_error.h"
#include "formats/record_file.h"
#include "tools/record/measure_command.h"

namespace record_tool {

int Convert(const std::string& in, const std::string& out, formats::CsvFlavour flavour,
            std::ostream& errors) {
  const auto format = formats::FormatOfFile(out, flavour);
  if (!format) {
    errors << "oscyloskop-record: " << out << ": no format for this extension (give "
           << formats::WrittenExtensionsText("or") << ")\n";
    return 2;
  }
  const formats::ReadRecordFile read = ReadFile(in, errors);
  if (!read.record) return 1;
  // A results file is the card's record: a longer one is refused, never cut without being
  // asked. --from chooses which part fits: the rest of the file from there is taken.
  const std::size_t samples = read.record->inp1.size();
  if (*format == formats::Format::ResultsText && samples > formats::kMostSamples) {
    const std::size_t end = ReadOptions().from + samples;
    errors << "oscyloskop-record: " << out << ": " << formats::TooLongForResultsText(samples)
           << ", or take the file's last " << formats::kMostSamples << " with --from "
           << end - formats::kMostSamples << "\n";
    return 1;
  }
  try {
    // In the units the input gives: volts stay volts with their factors, counts stay counts.
    formats::SaveRecordFile(QString::fromStdString(out), *read.record, read.units, *format);
  } catch (const errors::RuntimeError& error) {
    errors << "oscyloskop-record: " << out << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace record_tool
