// What a spectrum says of a converter or an amplifier, as IEEE 1241 defines the figures for
// converter tests: its peaks, and from the fundamental (the highest peak away from DC) the
// total harmonic distortion, THD+N, SNR, SINAD, SFDR and the effective number of bits.
#pragma once

#include <optional>
#include <vector>

#include "spectrum/spectrum.h"

namespace spectrum {

struct Peak {
  double bin = 0;          // interpolated between bins
  double frequencyHz = 0;  // 0 when the rate is unknown
  double meanSquare = 0;   // the sine's mean square (its main lobe's power)
};

// The `count` highest peaks away from DC, highest first; each a local maximum, its frequency the
// power-weighted centre of its main lobe, its level the lobe's power.
std::vector<Peak> HighestPeaks(const Spectrum& spectrum, std::size_t count);

struct ConverterFigures {
  Peak fundamental;
  // False when the record holds too few of the fundamental's periods for its harmonics' lobes to
  // be told apart from its own and DC's (fewer than FewestPeriods): the figures below are then
  // NaN, not numbers that would mean nothing.
  bool resolved = true;
  std::vector<Peak> harmonics;  // 2 to 10 that are below Nyquist after folding
  double thdDb = 0;             // harmonics' power to the fundamental's, dB (negative)
  double thdPlusNDb = 0;        // harmonics and noise to the fundamental, dB (negative)
  double snrDb = 0;             // fundamental to noise (harmonics and DC left out)
  double sinadDb = 0;           // fundamental to noise and distortion
  double sfdrDb = 0;            // fundamental to the highest other spectral component
  double enob = 0;              // (SINAD - 1.76) / 6.02
};

// Harmonics 2 to 10 at their folded (aliased) place; each harmonic's, the fundamental's and
// DC's bins left out of the noise by the window's main-lobe width, the noise in them estimated
// from the other bins. Nothing when the spectrum holds no peak away from DC.
std::optional<ConverterFigures> FiguresOf(const Spectrum& spectrum);

// The fewest periods of the fundamental in a record for the figures with this window: the second
// harmonic's lobe clear of the fundamental's, and the fundamental's clear of DC's.
int FewestPeriods(const Spectrum& spectrum);

// A mean square in the units the window offers: dBV (volts), V rms, dBFS (counts: 0 dBFS is a
// full-scale sine, amplitude 2048 counts).
double DbOf(double meanSquare);
double DbfsOf(double meanSquareCounts);

}  // namespace spectrum
