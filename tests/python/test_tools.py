# measure and spectrum give the numbers oscyloskop-record gives for the same files: every column
# of its CSV, to the digits it prints. Run directly, it prints the table of the comparison.
import csv
import io
import math
import sys
import warnings

import numpy as np
import pytest

import oscyloskop
from conftest import run, signal_volts, tool

# The CSV's measurement rows and the keys measure() gives them under.
MEASURED = {"minimum": "minimum", "maximum": "maximum", "peak-to-peak": "peak_to_peak",
            "mean": "mean", "RMS": "rms", "AC RMS": "ac_rms", "frequency": "frequency",
            "period": "period", "duty cycle": "duty_cycle", "rise time": "rise_time",
            "fall time": "fall_time", "periods": "periods", "clipped": "clipped"}
FIGURES = {"THD": "thd", "THD+N": "thd_plus_n", "SNR": "snr", "SINAD": "sinad", "SFDR": "sfdr",
           "ENOB": "enob"}


def csv_rows(text):
    return list(csv.DictReader(io.StringIO(text)))


def column(row, prefix):
    """The value of the column whose name starts with `prefix` and a unit or nothing."""
    for name, value in row.items():
        if name == prefix or name.startswith(prefix + " ["):
            return value
    raise KeyError(prefix)


def measured_text(channel, key):
    """A measured value as the tool's CSV writes it (9 significant digits)."""
    value = channel[key]
    if key == "clipped":
        return "yes" if value else "no"
    if key == "periods":
        return str(value)
    if value is None:
        return ""
    below = channel.get(f"{key}_below_resolution", False)
    return ("<" if below else "") + f"{value:.9g}"


@pytest.fixture(scope="module")
def files(captured_files, foreign_files, tmp_path_factory):
    folder = tmp_path_factory.mktemp("own")
    sine, square = signal_volts(8192, rate=1e6)
    made = []
    for name, record in (
            ("volts.sr", oscyloskop.Record(sine, square, sample_rate=1e6, volts_per_count=0.005)),
            ("unknown-rate.csv", oscyloskop.Record(np.round(sine / 0.005), square / 0.01)),
            ("flat.wav", oscyloskop.Record(np.full(1000, 7.0), np.zeros(1000), sample_rate=5e3))):
        oscyloskop.write(record, folder / name)
        made.append(folder / name)
    return captured_files + foreign_files + made


def compare_measure(path, folder):
    """(tool's text, module's text) of every column that differs, and the columns compared."""
    rows = csv_rows(run(tool("oscyloskop-record"), "measure", "--csv", str(path), cwd=folder))
    assert len(rows) == 1
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        record = oscyloskop.read(path)
    measured = oscyloskop.measure(record)
    differing, compared = [], 0
    for channel, name in (("ch1", "INP1"), ("ch2", "INP2")):
        for row_name, key in MEASURED.items():
            expected = column(rows[0], f"{name} {row_name}")
            got = measured_text(measured[channel], key)
            compared += 1
            if got != expected:
                differing.append((f"{name} {row_name}", expected, got))
    return differing, compared


def compare_spectrum(path, folder, window):
    rows = csv_rows(run(tool("oscyloskop-record"), "spectrum", "--csv", "--window", window,
                        str(path), cwd=folder))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        record = oscyloskop.read(path)
    result = oscyloskop.spectrum(record, window=window)
    differing, compared = [], 0
    for row, channel in zip(rows, ("ch1", "ch2")):
        assert row["channel"] == ("INP1" if channel == "ch1" else "INP2")
        figures = result[channel]["figures"]
        fundamental = figures["fundamental"]
        frequency = column(row, "fundamental frequency")
        level = column(row, "fundamental")
        compared += 2
        if fundamental is None:
            if (frequency, level) != ("", ""):
                differing.append(("fundamental", f"{frequency} {level}", "None"))
        else:
            at = fundamental["frequency"] if record.sample_rate else fundamental["bin"]
            # The tool writes the frequency to a thousandth of a bin.
            bin_width = (record.sample_rate or len(record)) / len(record)
            if not math.isclose(float(frequency), at, abs_tol=bin_width * 1e-3):
                differing.append(("fundamental frequency", frequency, f"{at!r}"))
            if f"{fundamental['level']:.6g}" != level:
                differing.append(("fundamental level", level, f"{fundamental['level']:.6g}"))
        for name, key in FIGURES.items():
            compared += 1
            value = figures[key]
            got = "" if value is None else f"{value:.6g}"
            if got != column(row, name):
                differing.append((name, column(row, name), got))
        compared += 1
        if (figures["withheld"] or "") != row["withheld"]:
            differing.append(("withheld", row["withheld"], figures["withheld"]))
    return differing, compared


def test_measure_equals_the_tools_csv(files, tmp_path):
    for path in files:
        differing, compared = compare_measure(path, str(tmp_path))
        assert not differing, f"{path.name}: {differing}"


@pytest.mark.parametrize("window", oscyloskop.WINDOWS)
def test_spectrum_equals_the_tools_csv(files, tmp_path, window):
    for path in files:
        differing, compared = compare_spectrum(path, str(tmp_path), window)
        assert not differing, f"{path.name} ({window}): {differing}"


def test_bins_equal_the_tools_bins(files, tmp_path):
    path = next(p for p in files if p.name == "volts.sr")
    text = run(tool("oscyloskop-record"), "spectrum", "--bins", "--window", "hann", str(path),
               cwd=str(tmp_path))
    bins = np.loadtxt(io.StringIO(text), delimiter=",", skiprows=1)
    result = oscyloskop.spectrum(oscyloskop.read(path), window="hann")
    # The tool prints 6 significant digits.
    np.testing.assert_allclose(result["frequencies"], bins[:, 0], rtol=5e-6)
    np.testing.assert_allclose(result["ch1"]["levels"], bins[:, 1], rtol=5e-6, atol=5e-4)
    np.testing.assert_allclose(result["ch2"]["levels"], bins[:, 2], rtol=5e-6, atol=5e-4)


def test_spectrum_of_a_known_sine_against_numpy():
    rate, samples = 1e6, 4096
    n = np.arange(samples)
    tone = 100 * rate / samples  # on a bin: the rectangular window reads its level exactly
    volts = 0.9 * np.sin(2 * np.pi * tone * n / rate)
    record = oscyloskop.Record(volts, sample_rate=rate, volts_per_count=0.001)
    result = oscyloskop.spectrum(record, window="rectangular", unit="Vrms")
    power = np.abs(np.fft.rfft(volts)) ** 2 / samples ** 2
    power[1:-1] *= 2  # each bin with its mirror
    np.testing.assert_allclose(result["ch1"]["levels"] ** 2, power, rtol=1e-5, atol=1e-10)
    fundamental = result["ch1"]["figures"]["fundamental"]
    assert fundamental["frequency"] == pytest.approx(tone, abs=1e-3)
    assert fundamental["level"] == pytest.approx(0.9 / np.sqrt(2), rel=1e-6)


if __name__ == "__main__":
    # The table for the notes: python3 test_tools.py FILE...
    from pathlib import Path
    import tempfile
    folder = tempfile.mkdtemp()
    print("| file | measure: columns equal | spectrum: columns equal | INP1 frequency, tool "
          "/ module | INP1 SINAD [dB], tool / module |")
    print("|---|---|---|---|---|")
    for name in sys.argv[1:]:
        path = Path(name).resolve()
        m_diff, m_count = compare_measure(path, folder)
        s_diff, s_count = compare_spectrum(path, folder, "blackman-harris")
        tool_m = csv_rows(run(tool("oscyloskop-record"), "measure", "--csv", str(path),
                              cwd=folder))[0]
        tool_s = csv_rows(run(tool("oscyloskop-record"), "spectrum", "--csv", str(path),
                              cwd=folder))[0]
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            record = oscyloskop.read(path)
        frequency = oscyloskop.measure(record)["ch1"]["frequency"]
        sinad = oscyloskop.spectrum(record)["ch1"]["figures"]["sinad"]
        print(f"| {path.name} | {m_count - len(m_diff)}/{m_count} | "
              f"{s_count - len(s_diff)}/{s_count} | "
              f"{column(tool_m, 'INP1 frequency') or '-'} / {frequency!r} | "
              f"{column(tool_s, 'SINAD') or '-'} / {sinad!r} |")
