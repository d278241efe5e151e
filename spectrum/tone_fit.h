// A least-squares fit of a record to an offset, a fundamental sine and its harmonics (the
// multi-harmonic sine fit of IEEE 1241), with the fundamental's frequency fitted too. The
// figures converter tests quote come from it: unlike a spectrum's lobes it needs no window, it
// tells apart harmonics a few tenths of a bin away from each other or from the fundamental, and
// its residual is the record's noise down to the last bit of a 24-bit recording.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace spectrum {

class SpectrumAnalyzer;

// One sine of the fitted model. Orders that fold onto one frequency make one sine: sampled, they
// are the same signal, and their power is counted once.
struct FittedTone {
  std::vector<int> orders;     // {1} for the fundamental
  double cyclesPerSample = 0;  // folded into 0 .. 0.5
  double meanSquare = 0;       // amplitude^2 / 2, in the samples' unit squared
};

struct ToneFit {
  double offset = 0;
  FittedTone fundamental;
  std::vector<FittedTone> harmonics;  // each distinct folded frequency of orders 2 and up
  std::vector<int> onDc;              // orders folded onto DC: one with the offset
  std::vector<int> onFundamental;     // orders folded onto the fundamental: not told apart
  std::vector<double> residual;       // the samples less the model
  double residualMeanSquare = 0;      // its sum of squares over the degrees of freedom
  // The record less the offset and the fundamental alone, as IEEE 1241's SINAD takes it.
  double noiseAndDistortionMeanSquare = 0;
};

// Two frequencies closer than this (in bins, cycles per record) cannot be told apart by the fit:
// a harmonic that close to the fundamental makes the figures unknowable, one that close to DC is
// the offset's.
inline constexpr double kFewestBinsApart = 0.5;

// The frequency of the strongest sine in `samples` (cycles per sample, above half a bin), from
// the periodogram of the record less its mean, four times zero-padded, interpolated: close
// enough for FitTone to converge, even with only a period or two in the record.
double StrongestTone(std::span<const double> samples, SpectrumAnalyzer& analyzer);

// Fits orders 1 .. `highestOrder` of a fundamental near `cyclesPerSample`. Nothing when the
// record is too short for the model or the fit runs off to DC or Nyquist.
std::optional<ToneFit> FitTone(std::span<const double> samples, double cyclesPerSample,
                               int highestOrder = 10);

}  // namespace spectrum
