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

// The amplitude a sine `offsetBins` away from a bin leaves in that bin of an N-sample record,
// relative to a sine centred on it: |W(offset)| / W(0) of the window's DTFT, in closed form from
// its cosine-sum coefficients (a sum of shifted Dirichlet kernels), exact for the periodic
// window ShapeOf makes. 1 at 0, 0 at every whole bin beyond the main lobe.
double ResponseAt(WindowFunction window, std::size_t samples, double offsetBins);

// "rectangular", "hann", "hamming", "blackman-harris", "flat-top"; and back.
std::string_view NameOf(WindowFunction window);
std::optional<WindowFunction> WindowNamed(std::string_view name);

}  // namespace spectrum
