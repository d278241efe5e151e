// `oscyloskop-record spectrum`: each channel's fundamental and the converter figures of saved
// records, or every bin of their spectra.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "spectrum/levels.h"
#include "spectrum/window_function.h"

namespace record_tool {

using spectrum::LevelUnit;

struct SpectrumRequest {
  spectrum::WindowFunction window = spectrum::WindowFunction::BlackmanHarris;
  std::optional<LevelUnit> unit;  // without: dBV for a record in volts, dBFS for counts
  bool csv = false;               // one CSV line per file and channel, after a header row
  bool bins = false;              // every bin instead: frequency and both channels' levels
};

// Returns 0, or 1 when a file could not be read or its levels cannot be given in the unit asked
// (volts for a record in counts); the others are still done.
int Spectrum(const std::vector<std::string>& files, const SpectrumRequest& request,
             std::ostream& out, std::ostream& errors);

}  // namespace record_tool
