// The measurements log's spectrum columns (oscyloskop-capture --spectrum): per channel the
// fundamental's frequency and level (dBV for a channel in volts, dBFS for counts) and the
// converter figures, with the Blackman-Harris window.
#pragma once

#include <string>
#include <vector>

#include "capture/kept_record.h"
#include "spectrum/spectrum.h"

namespace capture {

std::vector<std::string> SpectrumColumns(const formats::ChannelUnits& units);
// The values, empty where a channel has no fundamental (flat).
std::vector<std::string> SpectrumValues(spectrum::SpectrumAnalyzer& analyzer,
                                        const KeptRecord& record,
                                        const formats::ChannelUnits& units);

}  // namespace capture
