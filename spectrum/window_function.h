// The window functions a record is multiplied by before its spectrum is taken, with what each
// costs: its coherent gain (the amplitude a sine keeps), its equivalent noise bandwidth (how
// much noise a bin gathers) and the half width of its main lobe, in bins.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace spectrum {

enum class WindowFunction { Rectangular, Hann, Hamming, BlackmanHarris, FlatTop };

struct WindowShape {
  std::vector<double> weights;    // one per sample, the periodic (DFT-even) form
  double coherentGain = 1;        // mean of the weights
  double noiseBandwidthBins = 1;  // N * sum(w^2) / sum(w)^2
  int mainLobeBins = 1;           // bins either side of a sine's peak its main lobe covers
};

WindowShape ShapeOf(WindowFunction window, std::size_t samples);

// "rectangular", "hann", "hamming", "blackman-harris", "flat-top"; and back.
std::string_view NameOf(WindowFunction window);
std::optional<WindowFunction> WindowNamed(std::string_view name);

}  // namespace spectrum
