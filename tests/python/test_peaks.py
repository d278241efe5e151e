# The spectrum's peak list against tones the test makes and knows: every tone that stands clear
# of the noise and of the stronger tones' leakage is listed at its frequency and level, and
# nothing else is, neither a window's side lobe nor a strong tone's leakage skirt. The leakage and
# the noise floor the test holds each tone against are its own, from numpy: the window's DTFT
# summed over its samples, and numpy's FFT of the record.
import numpy as np
import pytest

import oscyloskop

# Each window's cosine-sum coefficients, w(n) = a0 - a1 cos(x) + a2 cos(2x) - ..., as published
# (Harris 1978's 4-term -92 dB Blackman-Harris; SciPy's flat-top), and the bins either side of a
# sine's peak its main lobe covers.
WINDOWS = {
    "rectangular": ([1.0], 1),
    "hann": ([0.5, 0.5], 2),
    "hamming": ([0.54, 0.46], 2),
    "blackman-harris": ([0.35875, 0.48829, 0.14128, 0.01168], 4),
    "flat-top": ([0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368], 5),
}
FULL_SCALE = 2048.0**2 / 2

# The peak search's thresholds: 40 times a bin's noise, 10 times the leakage of the peaks above.
# A tone is owed a place in the list when it clears both by 4 times more; below, it may or may
# not be listed, but anything listed must be one of the tones.
CLEAR_OF_NOISE, CLEAR_OF_LEAKAGE, OWED = 40.0, 10.0, 4.0


# A listed tone's frequency (bins) and level (dB) against the truth, where c is how far it stands
# clear (the lesser of its power over the noise floor and over the leakage): noise or leakage of
# 1/c of its power in phase moves its amplitude by 1/sqrt(c), 8.7/sqrt(c) dB. Far clear, the
# rectangular window's neighbours of a sine near a bin hold about the same power (its side is
# told by their difference, which grows with the square of the offset): 0.025 bin.
def bounds(c):
    return 0.025 + 3 / np.sqrt(c), 0.05 + 20 / np.sqrt(c)


# What a listed peak may be off from the nearest true tone and still be that tone: a tone just
# above the thresholds can be read most of a bin off; the side lobes stand 1.5 bins and more away.
SAME_TONE_BINS = 1.0
# The strong tone alone: far clear of everything.
TIGHT = (0.002, 0.005)


def weights(window, n):
    a, _ = WINDOWS[window]
    x = 2 * np.pi * np.arange(n) / n
    return sum((-1) ** m * c * np.cos(m * x) for m, c in enumerate(a))


def response(w, offsets):
    """|W(offset)| / W(0): the window's DTFT, summed over its samples."""
    n = np.arange(len(w))
    offsets = np.atleast_1d(offsets)
    phasors = np.exp(-2j * np.pi * np.outer(offsets, n) / len(w))
    return np.abs(phasors @ w) / w.sum()


def record(n, tones, noise, rng):
    """Counts: the tones (bin, amplitude, phase) and Gaussian noise, rounded as a 12-bit
    converter gives them."""
    t = np.arange(n)
    x = sum(a * np.sin(2 * np.pi * f * t / n + p) for f, a, p in tones)
    x = x + rng.normal(0, noise, n)
    return np.clip(np.round(x), -2048, 2047)


def clearance(x, window, tones):
    """Each tone's power at its highest bin over the noise floor (numpy's spectrum's median bin
    over ln 2) and over the most the stronger tones leak there (amplitudes and their negative
    frequencies' added in phase)."""
    w = weights(window, len(x))
    spectrum = np.abs(np.fft.rfft(x * w)) ** 2 * 2 / w.sum() ** 2
    lobe = WINDOWS[window][1]
    floor = np.median(spectrum[lobe + 1:]) / np.log(2)
    found = []
    for f, a, _ in tones:
        k = np.arange(np.floor(f), np.floor(f) + 2)
        power = a**2 / 2 * response(w, k - f) ** 2
        best = k[np.argmax(power)]
        leak = sum(b * (response(w, best - g) + response(w, best + g))[0]
                   for g, b, _ in tones if b > a)
        found.append((power.max() / floor, power.max() / max(leak**2, 1e-300)))
    return found


def sweep_cases(seed, count):
    """Random records: a fundamental on or off a bin, at random amplitude and noise, alone, with
    a weaker tone near it or far from it, or distorted (its 2nd and 3rd harmonics)."""
    rng = np.random.default_rng(seed)
    for _ in range(count):
        n = int(rng.choice([4096, 16384, 32768]))
        window = str(rng.choice(list(WINDOWS)))
        lobe = WINDOWS[window][1]
        f = rng.uniform(12, n / 2 - 12)
        if rng.random() < 0.3:
            f = np.round(f)
        amplitude = rng.uniform(300, 1800)
        tones = [(f, amplitude, rng.uniform(0, 2 * np.pi))]
        kind = rng.choice(["alone", "near", "far", "harmonics"])
        if kind in ("near", "far"):
            away = rng.uniform(2 * lobe + 2, 80) if kind == "near" else rng.uniform(100, n / 2)
            g = f + away * rng.choice([-1, 1])
            if not 12 < g < n / 2 - 12:
                g = f - (g - f)
            if 12 < g < n / 2 - 12:
                tones.append((g, amplitude * 10 ** (-rng.uniform(20, 90) / 20),
                              rng.uniform(0, 2 * np.pi)))
        elif kind == "harmonics":
            for order in (2, 3):
                g = order * f % n
                g = min(g, n - g)
                if 12 < g < n / 2 - 12 and all(abs(g - h) > 2 * lobe + 2 for h, _, _ in tones):
                    tones.append((g, amplitude * 10 ** (-rng.uniform(40, 80) / 20),
                                  rng.uniform(0, 2 * np.pi)))
        yield n, window, tones, float(rng.choice([0.5, 1.0, 2.0, 4.0])), rng


def listed(x, window, count=8):
    s = oscyloskop.spectrum(oscyloskop.Record(x, sample_rate=len(x)), window=window, peaks=count)
    return [(p["bin"], p["level"]) for p in s["ch1"]["peaks"]]


def test_every_clear_tone_is_listed_and_nothing_else():
    owed = {"fundamental": 0, "weaker": 0}
    worst = [0.0, 0.0]
    for n, window, tones, noise, rng in sweep_cases(seed=11, count=300):
        x = record(n, tones, noise, rng)
        peaks = listed(x, window)
        truths = [(round(f, 3), round(a, 4)) for f, a, _ in tones]
        case = f"{window} N={n} noise={noise} tones={truths}"
        # Nothing but the tones: no side lobe, no leakage skirt, no noise.
        for bin_, level in peaks:
            assert min(abs(bin_ - f) for f, _, _ in tones) < SAME_TONE_BINS, \
                f"{case}: listed {bin_:.3f} at {level:.2f} dBFS, no tone there; all: {peaks}"
        for i, ((f, a, _), (over_noise, over_leak)) in enumerate(
                zip(tones, clearance(x, window, tones))):
            if over_noise < OWED * CLEAR_OF_NOISE or over_leak < OWED * CLEAR_OF_LEAKAGE:
                continue
            owed["fundamental" if i == 0 else "weaker"] += 1
            near = [p for p in peaks if abs(p[0] - f) < SAME_TONE_BINS]
            assert near, f"{case}: the tone at {f:.3f} ({over_noise:.0f} x noise, " \
                         f"{over_leak:.0f} x leakage) is missing from {peaks}"
            truth = 10 * np.log10(a**2 / 2 / FULL_SCALE)
            errors = abs(near[0][0] - f), abs(near[0][1] - truth)
            c = min(over_noise, over_leak)
            bound = bounds(c)
            assert errors[0] <= bound[0] and errors[1] <= bound[1], \
                f"{case}: the tone at {f:.4f}, {truth:.3f} dBFS listed at {near[0]} (c={c:.0f})"
            worst = [max(worst[0], errors[0] / bound[0]), max(worst[1], errors[1] / bound[1])]
    print(f"tones owed a place: {owed}; worst errors, of their bounds: {worst}")
    # The sweep holds weaker tones that must be listed, not only fundamentals.
    assert owed["weaker"] > 0


# Windows' side lobes and a rectangular window's leakage skirt of a strong tone in little noise
# (each listed as peaks of their own before): the tone alone.
@pytest.mark.parametrize("window", WINDOWS)
def test_a_strong_tone_alone_is_one_peak(window):
    rng = np.random.default_rng(5)
    n = 32768
    t = np.arange(n)
    x = np.round(1800 * np.sin(2 * np.pi * 1234.37 * t / n + 0.3) + rng.normal(0, 1.0, n))
    peaks = listed(x, window, count=5)
    assert len(peaks) == 1, peaks
    assert abs(peaks[0][0] - 1234.37) < TIGHT[0]
    assert abs(peaks[0][1] - 10 * np.log10(1800**2 / 2 / FULL_SCALE)) < TIGHT[1]
