// What a record says of a converter or an amplifier, as IEEE 1241 defines the figures for
// converter tests: its spectrum's peaks, and from the fundamental (the strongest sine) the total
// harmonic distortion, THD+N, SNR, SINAD, SFDR and the effective number of bits. The fundamental
// and its harmonics come from a least-squares fit of the record (tone_fit.h), not from the
// spectrum's lobes, so the figures hold at any frequency the fit can tell apart, whatever the
// window, and are withheld with their reason where it cannot.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "spectrum/spectrum.h"

namespace spectrum {

struct Peak {
  double bin = 0;          // interpolated between bins
  double frequencyHz = 0;  // 0 when the rate is unknown
  double meanSquare = 0;   // the sine's mean square
};

// The `count` highest peaks away from DC, highest first: local maxima that stand clear of the
// noise (kClearOfNoise above the spectrum's noise floor) and of what the higher peaks already
// listed leak into their bin (kClearOfLeakage above it: the window's own response at those peaks'
// frequencies and their mirrors' below DC), never in a listed peak's main lobe nor in DC's. A
// strong tone's side lobes and leakage skirt are no peaks of their own; a weaker tone is one
// wherever it stands clear of both, and so are a distorted sine's harmonics. Each peak's frequency
// and level are the window's response fitted to the bins of its main lobe, the higher peaks'
// leakage taken out: a lone sine reads within 0.001 bin and 0.005 dB (rectangular; 0.0002 bin
// and 0.001 dB with the others), on a bin or between bins. Noise and other tones' leakage of 1/c
// of a tone's power move it by up to 3 / sqrt(c) bin and 20 / sqrt(c) dB; and a rectangular
// window's sine within a few hundredths of a bin leaves its two neighbours nearly the same
// power, so that its side of the bin is uncertain: up to 0.025 bin more.
std::vector<Peak> HighestPeaks(const Spectrum& spectrum, std::size_t count);

// How far above the mean noise of a bin a peak must stand to be a tone, not the noise's highest
// bin: white noise passes it once in e^40 bins.
inline constexpr double kClearOfNoise = 40;

// How far above the higher peaks' leakage a peak must stand to be a tone of its own. The leakage
// is taken at its most (the amplitudes added as if in phase), so the factor is room for the noise
// riding on it and for the higher peaks' own small errors: to lift a bin of leakage L past 10 L
// the noise must bring (sqrt(10) - 1)^2 L = 4.7 L in phase, and with kClearOfNoise that is at
// least 18 times a bin's mean noise, once in e^18 (1e8) bins.
inline constexpr double kClearOfLeakage = 10;

// The figures' powers, which records are averaged by, as mean squares: the fundamental's; the
// harmonics' in all, less what the noise adds to their fit (negative when they are below it);
// the noise's (the fit's residual); noise and distortion (the record less its offset and
// fundamental); the highest spur's.
struct FigurePowers {
  double fundamental = 0, harmonics = 0, noise = 0, noiseAndDistortion = 0, spur = 0;
};

struct Harmonic : Peak {
  std::vector<int> orders;  // the orders of the fundamental that fold onto this frequency
};

// Why the figures are not given.
enum class Withheld {
  None,
  NoTone,                 // no sine stands clear of the noise (DC and noise)
  UnderOnePeriod,         // less than a period of the fundamental in the record
  HarmonicOnFundamental,  // a harmonic folds within half a bin of the fundamental
  NoNoise,                // the fit leaves nothing: no noise to measure the tone against
};

struct ConverterFigures {
  std::optional<Peak> fundamental;  // none with NoTone and UnderOnePeriod
  Withheld withheld = Withheld::None;
  int harmonicOnFundamental = 0;  // the first such order, with HarmonicOnFundamental
  bool resolved() const { return withheld == Withheld::None; }
  // Below: NaN unless resolved.
  std::vector<Harmonic> harmonics;  // 2 to 10 at their folded frequencies, each frequency once
  std::vector<int> ordersOnDc;      // folded onto DC: the offset's, in no figure
  double thdDb = 0;                 // harmonics' power to the fundamental's, dB (negative);
                                    // NaN when they are below the noise
  double thdPlusNDb = 0;            // harmonics and noise to the fundamental, dB (negative)
  double snrDb = 0;                 // fundamental to noise (harmonics and DC left out)
  double sinadDb = 0;               // fundamental to noise and distortion
  double sfdrDb = 0;                // fundamental to the highest other spectral component
  double enob = 0;                  // (SINAD - 1.76) / 6.02
  FigurePowers powers;              // what the figures above are made of
};

// The figures of `samples` (counts) times `perCount`, taken at `rateHz` (0: unknown); the
// spectrum for the highest spur is taken with `window`. Noise is the fit's residual over the
// whole band from DC to half the rate, DC left out.
ConverterFigures FiguresOf(std::span<const double> samples, double perCount, double rateHz,
                           WindowFunction window, SpectrumAnalyzer& analyzer);
ConverterFigures FiguresOf(std::span<const std::int32_t> samples, double perCount, double rateHz,
                           WindowFunction window, SpectrumAnalyzer& analyzer);

// Resolved figures made again from `powers` (of records averaged); withheld (NoNoise) where
// they hold no noise or no spur, rather than infinite.
void SetFigures(ConverterFigures& figures, const FigurePowers& powers);

// Why the figures are withheld, in English ("no tone stands clear of the noise").
std::string WithheldText(const ConverterFigures& figures);

// A mean square in the units the window offers: dBV (volts), V rms, dBFS (counts: 0 dBFS is a
// full-scale sine, amplitude 2048 counts).
double DbOf(double meanSquare);
double DbfsOf(double meanSquareCounts);

// The significant digits a frequency is resolved to: enough for a thousandth of a bin.
int FrequencyDigits(double hz, double binHz);

}  // namespace spectrum
