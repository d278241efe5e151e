# The module's records: numpy arrays through every writer and back, the files of this program's
# writers and of the real clients read as the C++ readers read them, and bad arguments refused
# with clear texts.
import datetime
import os
import re
import subprocess
import warnings

import numpy as np
import pytest

import oscyloskop
from conftest import run, signal_volts, tool

TAKEN = datetime.datetime(2026, 3, 14, 15, 9, 26, 535000, tzinfo=datetime.timezone.utc)


def whole_counts():
    sine, square = signal_volts(2000)
    return oscyloskop.Record(np.round(sine / 0.005), np.round(square / 0.005), sample_rate=1e6,
                             taken_at=TAKEN)


def volts():
    sine, square = signal_volts(3000, rate=44100.0)
    # Values off the factor's grid: the exact volts a user's data holds.
    return oscyloskop.Record(sine, square, sample_rate=44100.0, volts_per_count=(0.005, 0.0125),
                             taken_at=TAKEN)


def fractions():
    sine, square = signal_volts(1500, rate=12.5e6)
    # An average of records: counts with fractions, one channel in volts.
    return oscyloskop.Record(sine / 0.01, square / 0.02 + 0.25, sample_rate=12.5e6,
                             volts_per_count=(None, 0.02), taken_at=None)


RECORDS = {"whole counts": whole_counts, "volts": volts, "fractions": fractions}


@pytest.mark.parametrize("extension", ["sr", "csv", "wav", "txt"])
@pytest.mark.parametrize("kind", RECORDS)
def test_round_trip_keeps_values_rate_time_and_units(tmp_path, kind, extension):
    record = RECORDS[kind]()
    path = tmp_path / f"record.{extension}"
    if extension == "txt" and record.codes is None:
        # The results file holds whole counts only: refused, nothing written.
        with pytest.raises(ValueError, match=r"fractions of a count.*\.csv, \.sr or \.wav"):
            oscyloskop.write(record, path)
        assert not path.exists()
        return
    oscyloskop.write(record, path)
    back = oscyloskop.read(path)
    assert len(back) == len(record)
    assert back.sample_rate == record.sample_rate
    np.testing.assert_array_equal(back.t, record.t)
    if extension == "txt":
        # The card's record: counts, whatever factor the values had, and the time to a second.
        assert back.units == ("counts", "counts")
        np.testing.assert_array_equal(back.codes, record.codes)
        np.testing.assert_array_equal(back.ch1, record.codes[0])
        assert back.taken_at == TAKEN.replace(microsecond=0)
        return
    assert back.units == record.units
    assert back.volts_per_count == record.volts_per_count
    for channel in ("ch1", "ch2"):
        values = getattr(record, channel)
        # CSV writes every value to the digits that read back exactly; .sr and WAV hold float32,
        # whose whole counts are exact and other values within its precision.
        # Volts are counts times the factor again: equal to the last bit or two.
        exact = extension == "csv" or record.codes is not None
        np.testing.assert_allclose(getattr(back, channel), values, rtol=5e-16,
                                   atol=0 if exact else 6e-8 * np.max(np.abs(values)))
    if record.codes is None:
        assert back.codes is None
    else:
        np.testing.assert_array_equal(back.codes, record.codes)
    assert back.taken_at == record.taken_at


def test_counts_equal_the_values_the_user_gave():
    sine, square = signal_volts(1000)
    record = oscyloskop.Record(sine, square, sample_rate=1e6, volts_per_count=0.005)
    # The channels are the user's volts exactly, the measurements' counts those over the factor.
    np.testing.assert_array_equal(record.ch1, sine)
    np.testing.assert_array_equal(record.ch2, square)
    assert record.units == ("V", "V") and record.codes is None
    np.testing.assert_allclose(oscyloskop.measure(record)["ch1"]["maximum"], sine.max(),
                               rtol=1e-14)
    counts = oscyloskop.Record(np.array([-2047, 0, 5, 2048], dtype=np.int16))
    assert counts.codes.dtype == np.int32
    np.testing.assert_array_equal(counts.codes, [[-2047, 0, 5, 2048], [0, 0, 0, 0]])
    assert counts.clipped == (True, False)
    assert counts.t is None and counts.sample_rate is None and counts.taken_at is None


def converted_by_the_tool(path, folder):
    """The record the C++ reader gives, written by the tool as CSV and parsed by numpy:
    (ch1, ch2, units) with values in the CSV's units."""
    out = folder / (path.name + ".csv")
    run(tool("oscyloskop-record"), "convert", str(path), str(out), cwd=str(folder))
    with open(out) as csv:
        header = next(line for line in csv if not line.startswith(("#", ";")))
    columns = header.strip().split(",")
    units = tuple("V" if "[V]" in columns[i] else "counts" for i in (-2, -1))
    values = np.loadtxt(out, delimiter=",", comments=("#", ";"), skiprows=1, ndmin=2)
    return values[:, -2], values[:, -1], units


def test_files_read_as_the_cpp_readers_read_them(captured_files, foreign_files, tmp_path):
    files = captured_files + foreign_files
    assert files
    for path in files:
        with warnings.catch_warnings():
            # This program's files read without a notice; the others may have theirs.
            warnings.simplefilter("error" if path in captured_files else "ignore")
            record = oscyloskop.read(path)
        ch1, ch2, units = converted_by_the_tool(path, tmp_path)
        assert record.units == units, path.name
        # To the digits the tool's CSV writes (counts exactly).
        for got, expected in ((record.ch1, ch1), (record.ch2, ch2)):
            np.testing.assert_allclose(got, expected, rtol=1e-9, atol=0, err_msg=path.name)
        if record.units == ("counts", "counts") and record.codes is not None:
            np.testing.assert_array_equal(record.codes, np.stack((ch1, ch2)), err_msg=path.name)


def test_the_simulated_cards_files_hold_its_counts(captured_files):
    # Every writer kept the same record: its counts, rate and time alike through each format
    # (the results file keeps the time to a second).
    records = [oscyloskop.read(path) for path in captured_files]
    first = records[0]
    assert first.codes is not None and len(first) == 1024
    assert first.sample_rate == 1e6
    for record, path in zip(records[1:], captured_files[1:]):
        np.testing.assert_array_equal(record.codes, first.codes, err_msg=path.name)
        assert record.sample_rate == first.sample_rate
        assert abs(record.taken_at - first.taken_at) < datetime.timedelta(seconds=1), path.name


def test_sox_values_are_the_files_own(foreign_files, tmp_path):
    wavs = [path for path in foreign_files if path.suffix == ".wav"]
    if not wavs:
        pytest.skip("sox is not installed")
    for path in wavs:
        record = oscyloskop.read(path)
        dat = tmp_path / (path.name + ".dat")
        run("sox", str(path), "-t", "dat", str(dat))
        values = np.loadtxt(dat, comments=";")
        assert record.sample_rate == 48000
        np.testing.assert_allclose(record.t, values[:, 0], atol=1e-9)
        # sox decodes to full scale 1, the reader to the converter's counts: one factor apart.
        for channel, column in ((record.ch1, 1), (record.ch2, 2)):
            scale = np.max(np.abs(channel)) / np.max(np.abs(values[:, column]))
            np.testing.assert_allclose(channel, values[:, column] * scale,
                                       atol=1e-6 * np.max(np.abs(channel)), err_msg=path.name)


def test_sigrok_values_are_the_sessions_own(foreign_files):
    sessions = [path for path in foreign_files if path.suffix == ".sr"]
    if not sessions:
        pytest.skip("sigrok-cli is not installed")
    scale = {"V": 1.0, "mV": 1e-3}
    for path in sessions:
        with pytest.warns(oscyloskop.RecordNotice):
            record = oscyloskop.read(path)
        # sigrok-cli -O analog: "A1: 3.09 V DC", a line per sample and channel.
        values, steps = {}, {}
        # sigrok-cli 0.7.2 ends with a GLib assertion after its output: its status says nothing.
        for line in run("sigrok-cli", "-i", str(path), "-O", "analog", check=False).splitlines():
            parts = line.split()
            if len(parts) < 3 or not parts[0].endswith(":"):
                continue
            values.setdefault(parts[0][:-1], []).append(float(parts[1]) * scale[parts[2]])
            decimals = len(parts[1].partition(".")[2])
            steps.setdefault(parts[0][:-1], []).append(10.0 ** -decimals * scale[parts[2]])
        names = sorted(values)
        assert record.units[0] == "V", path.name
        for channel, name in zip((record.ch1, record.ch2), names):
            # Equal to the half of the last digit sigrok-cli prints.
            error = np.abs(channel - np.array(values[name]))
            assert np.all(error <= 0.5 * np.array(steps[name]) + 1e-6), (path.name, name)
        if len(names) == 1:
            assert not record.ch2.any()


def test_channels_and_start_choose_the_part(tmp_path):
    record = whole_counts()
    path = tmp_path / "r.csv"
    oscyloskop.write(record, path)
    for channels, start, first, second in (("INP2", 0, record.ch2, None),
                                           ("INP2,INP1", 100, record.ch2, record.ch1),
                                           (["INP1", "INP2"], 1999, record.ch1, record.ch2)):
        part = oscyloskop.read(path, channels=channels, start=start)
        np.testing.assert_array_equal(part.ch1, first[start:])
        np.testing.assert_array_equal(part.ch2, np.zeros(len(part)) if second is None
                                      else second[start:])


@pytest.mark.parametrize("call, error, text", [
    (lambda: oscyloskop.read(42), TypeError, "path must be a str or an os.PathLike, not int"),
    (lambda: oscyloskop.read("r.sr", channels=()), ValueError, "one or two names"),
    (lambda: oscyloskop.read("r.sr", channels=("A", "B", "C")), ValueError, "one or two names"),
    (lambda: oscyloskop.read("r.sr", start=-1), ValueError, "from 0, not -1"),
    (lambda: oscyloskop.read("r.sr", start=1.5), TypeError, "whole number of samples"),
    (lambda: oscyloskop.Record(np.zeros((2, 3))), ValueError, r"one-dimensional, not of shape \(2, 3\)"),
    (lambda: oscyloskop.Record(np.zeros(4, complex)), TypeError, "real numbers.*complex128"),
    (lambda: oscyloskop.Record(["a", "b"]), TypeError, "real numbers"),
    (lambda: oscyloskop.Record(np.zeros(4, bool)), TypeError, "real numbers.*bool"),
    (lambda: oscyloskop.Record([]), ValueError, "ch1 holds no samples"),
    (lambda: oscyloskop.Record([1, 2, 3], [1, 2]), ValueError, "ch1 has 3, ch2 2"),
    (lambda: oscyloskop.Record([1, np.nan]), ValueError, "sample 1 is nan, not a finite number"),
    (lambda: oscyloskop.Record([1, 2], sample_rate=-5), ValueError, "positive finite"),
    (lambda: oscyloskop.Record([1, 2], sample_rate="1MHz"), TypeError, "number of hertz"),
    (lambda: oscyloskop.Record([1, 2], volts_per_count=0), ValueError, "outside 1e-12 to 1e\\+06"),
    (lambda: oscyloskop.Record([1, 2], volts_per_count=(1, 2, 3)), ValueError, "pair"),
    (lambda: oscyloskop.Record([1e6, 2]), ValueError, "beyond the samples' range.*volts_per_count"),
    (lambda: oscyloskop.Record([1, 2], taken_at=datetime.datetime(2026, 1, 1)), ValueError, "aware"),
    (lambda: oscyloskop.write("record", "r.sr"), TypeError, "must be an oscyloskop.Record, not str"),
    (lambda: oscyloskop.measure(np.zeros(3)), TypeError, "must be an oscyloskop.Record"),
    (lambda: oscyloskop.spectrum(whole_counts(), window="kaiser"), ValueError,
     "unknown window 'kaiser': give one of rectangular, hann, hamming, blackman-harris, flat-top"),
    (lambda: oscyloskop.spectrum(whole_counts(), unit="dB"), ValueError, "unknown unit 'dB'"),
    (lambda: oscyloskop.spectrum(whole_counts(), unit="dBV"), ValueError,
     "converter counts: dBV needs volts \\(give unit='dBFS'\\)"),
    (lambda: oscyloskop.spectrum(whole_counts(), peaks=-1), ValueError, "0 or more"),
])
def test_bad_arguments_are_refused_clearly(call, error, text):
    with pytest.raises(error, match=text):
        call()


def test_unreadable_files_say_why(tmp_path):
    missing = tmp_path / "nothing.sr"
    with pytest.raises(FileNotFoundError) as raised:
        oscyloskop.read(missing)
    assert raised.value.filename == str(missing) and raised.value.errno == 2
    with pytest.raises(IsADirectoryError):
        oscyloskop.read(tmp_path)
    bad = tmp_path / "bad.csv"
    bad.write_text("czas,INP1,INP2\n0,1,2\n1e-6,x,3\n")
    with pytest.raises(ValueError, match=re.escape(str(bad)) + ": line 3: "):
        oscyloskop.read(bad)
    if os.geteuid() != 0:
        locked = tmp_path / "locked.csv"
        locked.write_text("1,2\n")
        locked.chmod(0)
        with pytest.raises(PermissionError):
            oscyloskop.read(locked)


def test_writes_are_complete_or_refused(tmp_path):
    record = whole_counts()
    with pytest.raises(ValueError, match="no format for this extension"):
        oscyloskop.write(record, tmp_path / "r.xyz")
    with pytest.raises(OSError) as raised:
        oscyloskop.write(record, tmp_path / "no" / "folder" / "r.sr")
    assert raised.value.errno == 2 and raised.value.strerror == "Invalid filename"
    # A failed write leaves the old file whole.
    kept = tmp_path / "kept.txt"
    oscyloskop.write(record, kept)
    before = kept.read_bytes()
    with pytest.raises(ValueError, match="fractions of a count"):
        oscyloskop.write(fractions(), kept)
    assert kept.read_bytes() == before
    assert sorted(p.name for p in tmp_path.iterdir()) == ["kept.txt"]


def test_help_reads_like_a_manual():
    text = subprocess.run(["/usr/bin/python3", "-c", "import oscyloskop; help(oscyloskop)"],
                          capture_output=True, text=True, env=dict(os.environ, PAGER="cat"),
                          check=True).stdout
    for name in ("class Record", "read(path, channels=None, start=0)", "write(record, path)",
                 "measure(record)", "spectrum(record, window='blackman-harris'"):
        assert name in text, name
    for name in oscyloskop.__all__:
        assert getattr(oscyloskop, name).__doc__, name


def test_the_stubs_name_everything_the_module_gives():
    import ast
    with open(os.path.join(os.path.dirname(oscyloskop.__file__), "__init__.pyi")) as text:
        stub = ast.parse(text.read())
    names, members = set(), {}
    for node in stub.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        if isinstance(node, ast.ClassDef):
            members[node.name] = {n.name if isinstance(n, ast.FunctionDef) else n.target.id
                                  for n in node.body if isinstance(n, (ast.FunctionDef, ast.AnnAssign))}
    assert set(oscyloskop.__all__) <= names, set(oscyloskop.__all__) - names
    for cls in ("Record", "Card", "Trigger"):
        public = {name for name in dir(getattr(oscyloskop, cls)) if not name.startswith("_")}
        assert public <= members[cls], (cls, public - members[cls])
