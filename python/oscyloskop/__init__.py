"""Records of the two-channel oscilloscope card as numpy arrays in volts.

The module gives Python what the program has inside: every record format the
program reads and writes, the measurements of its window "Pomiary", the
spectrum of "Widmo" with the converter figures, and (see ``open``) the card's
acquisition cycle on the card itself, the simulated card or a replayed file.
The numbers are those the window and the command-line tools give: the same
engines compute them.

Reading, measuring, writing::

    import oscyloskop
    record = oscyloskop.read("rekord.sr")           # .sr, .csv, .wav, .txt
    record.t, record.ch1, record.ch2                 # seconds, volts (or counts)
    oscyloskop.measure(record)["ch1"]["frequency"]  # Hz, or None
    oscyloskop.spectrum(record)["ch1"]["figures"]["enob"]
    oscyloskop.write(record, "rekord.csv")          # the format by its extension

Your own data goes through the same engines and writers::

    record = oscyloskop.Record(volts1, volts2, sample_rate=1e6,
                               volts_per_count=0.005)

Taking records from the card, the simulated card or a replayed file::

    with oscyloskop.open(simulate=True) as card:     # or replay="rekord.sr"
        card.sample_rate = 1e6                       # one of oscyloskop.RATES
        card.trigger = oscyloskop.Trigger("ch1", level=0.5, slope="rising")
        record = card.acquire(timeout=2)             # TimeoutError, Ctrl+C
        for record in card.records(10): ...

Units: a record's values are volts where it carries a factor of volts per
converter count (``units`` says "V"), else converter counts ("counts").
A value that cannot be measured is None, never a made-up number.

Errors: a file that cannot be read raises ``OSError`` (missing, not
readable, a directory; ``errno`` set) or ``ValueError`` (not a record: the
text names the file, the line or sample, and why), with the texts
``oscyloskop-record`` prints. What a reader left out or scaled is warned as
``RecordNotice`` and kept in ``Record.notices``. Bad arguments raise
``TypeError`` or ``ValueError`` naming the argument.

The module needs no display and no Qt of its own; the C++ extension links the
program's libraries, whose file writer uses Qt Core.
"""

from __future__ import annotations

import datetime as _datetime
import math as _math
import os as _os
import warnings as _warnings

import numpy as _np

from . import _oscyloskop as _engine

__all__ = [
    "Record",
    "RecordNotice",
    "WINDOWS",
    "LEVEL_UNITS",
    "read",
    "write",
    "measure",
    "spectrum",
]

WINDOWS = tuple(_engine.window_names())
"""The window functions ``spectrum`` takes, by name."""

LEVEL_UNITS = ("dBV", "Vrms", "dBFS")
"""The units ``spectrum`` gives levels in: dBV and V rms for records in volts,
dBFS (0 dBFS a full-scale sine, amplitude 2048 counts) for any record."""

_EPOCH = _datetime.datetime(1970, 1, 1, tzinfo=_datetime.timezone.utc)


class RecordNotice(UserWarning):
    """What a reader left out, cut or scaled in a file, as oscyloskop-record
    says it on standard error ("FILE: notice")."""


def _readonly(array):
    array.flags.writeable = False
    return array


def _samples(name, values):
    """A channel's values as a 1-D float64 array, checked."""
    if isinstance(values, (str, bytes)) or values is None:
        raise TypeError(f"{name} must be a sequence or numpy array of numbers, "
                        f"not {type(values).__name__}")
    array = _np.asarray(values)
    if array.dtype.kind not in "iuf":
        raise TypeError(f"{name} must hold real numbers (an integer or float dtype), "
                        f"not {array.dtype}")
    if array.ndim != 1:
        raise ValueError(f"{name} must be one-dimensional, not of shape {array.shape}")
    if array.size == 0:
        raise ValueError(f"{name} holds no samples")
    array = _np.array(array, dtype=_np.float64, order="C", copy=True)
    bad = _np.flatnonzero(~_np.isfinite(array))
    if bad.size:
        raise ValueError(f"{name}'s sample {bad[0]} is {array[bad[0]]}, not a finite number")
    return array


def _factors(volts_per_count):
    """(per_count, units) of both channels from volts_per_count."""
    if volts_per_count is None:
        return (1.0, 1.0), ("counts", "counts")
    if isinstance(volts_per_count, (int, float, _np.integer, _np.floating)) and not isinstance(
            volts_per_count, bool):
        given = (volts_per_count, volts_per_count)
    else:
        try:
            given = tuple(volts_per_count)
        except TypeError:
            raise TypeError("volts_per_count must be a number, a pair of numbers (INP1, INP2) "
                            f"or None, not {type(volts_per_count).__name__}") from None
        if len(given) != 2:
            raise ValueError("volts_per_count must be one factor or a pair (INP1, INP2), "
                             f"not {len(given)} values")
    per_count, units = [], []
    for channel, factor in zip(("INP1", "INP2"), given):
        if factor is None:
            per_count.append(1.0)
            units.append("counts")
            continue
        if isinstance(factor, bool) or not isinstance(
                factor, (int, float, _np.integer, _np.floating)):
            raise TypeError(f"{channel}'s volts per count must be a number, "
                            f"not {type(factor).__name__}")
        factor = float(factor)
        if not (_engine.LEAST_FACTOR <= factor <= _engine.MOST_FACTOR):
            raise ValueError(f"{channel}'s volts per count {factor:g} is outside "
                             f"{_engine.LEAST_FACTOR:g} to {_engine.MOST_FACTOR:g}, "
                             "what a record file keeps")
        per_count.append(factor)
        units.append("V")
    return tuple(per_count), tuple(units)


def _rate(sample_rate):
    if sample_rate is None:
        return 0.0
    if isinstance(sample_rate, bool) or not isinstance(
            sample_rate, (int, float, _np.integer, _np.floating)):
        raise TypeError(f"sample_rate must be a number of hertz or None, "
                        f"not {type(sample_rate).__name__}")
    rate = float(sample_rate)
    if not (_math.isfinite(rate) and rate > 0):
        raise ValueError(f"sample_rate must be a positive finite number of hertz, not {rate:g}")
    return rate


def _milliseconds(taken_at):
    if taken_at is None:
        return None
    if not isinstance(taken_at, _datetime.datetime):
        raise TypeError(f"taken_at must be a datetime or None, not {type(taken_at).__name__}")
    if taken_at.tzinfo is None or taken_at.utcoffset() is None:
        raise ValueError("taken_at must be an aware datetime (with its tzinfo), "
                         "so that the files say when it was")
    # Floored to the millisecond, as the program keeps times.
    return (taken_at - _EPOCH) // _datetime.timedelta(milliseconds=1)


class Record:
    """A record of the card's two channels, INP1 and INP2, and how it was taken.

    Record(ch1, ch2=None, *, sample_rate=None, volts_per_count=None,
           taken_at=None)

    builds one from your own data (numpy arrays or sequences of numbers, one
    value per sample; ch2 None is a channel of zeros), so that it goes through
    the same measurements, spectrum and writers as the card's records:

    - volts_per_count: None, the values are converter counts (whole or with
      fractions, within the samples' range -2047..63488); a number or a pair
      (INP1, INP2), the values are volts and each count is worth that many
      volts (1e-12 to 1e6; None in a pair keeps that channel in counts).
    - sample_rate: hertz, or None when unknown (times are not measured then).
    - taken_at: an aware datetime, or None.

    Attributes (read-only; the arrays are not writeable):

    t            seconds of each sample, float64: 0 at the trigger when the
                 record knows it (one the card took with a trigger), else at
                 the first sample; None when the sample rate is unknown.
    ch1, ch2     float64 arrays: volts where the channel carries a factor,
                 else converter counts.
    codes        the record's whole counts as an int32 array of shape (2, n)
                 (row 0 INP1), or None when it holds values off whole counts
                 (an average, a math trace, another tool's values, which keep
                 their exact values in ch1 and ch2).
    units        ("V" or "counts") for INP1 and INP2.
    volts_per_count  each channel's factor, None for a channel in counts.
    sample_rate  hertz, or None when unknown.
    taken_at     an aware datetime (UTC), or None when unknown.
    clipped      (INP1, INP2): whether the channel touched the converter's
                 ends (-2047 or 2048 counts).
    trigger_index  the sample the trigger fell on, or None.
    notices      what the reader left out or scaled, as texts.

    len(record) is its number of samples.
    """

    __slots__ = ("_counts", "_per_count", "_units", "_rate", "_taken_ms", "_trigger",
                 "_marker", "_notices", "_values", "_codes", "_t")

    def __init__(self, ch1, ch2=None, *, sample_rate=None, volts_per_count=None,
                 taken_at=None):
        values1 = _samples("ch1", ch1)
        values2 = _np.zeros_like(values1) if ch2 is None else _samples("ch2", ch2)
        if values2.shape != values1.shape:
            raise ValueError(f"ch1 and ch2 must have as many samples: ch1 has {values1.size}, "
                             f"ch2 {values2.size}")
        per_count, units = _factors(volts_per_count)
        counts = []
        for channel, values, factor in zip(("ch1", "ch2"), (values1, values2), per_count):
            c = values if factor == 1.0 else values / factor
            low, high = c.min(), c.max()
            if low < _engine.LOWEST_SAMPLE or high > _engine.HIGHEST_SAMPLE:
                raise ValueError(
                    f"{channel} reaches {low if low < _engine.LOWEST_SAMPLE else high:g} counts, "
                    f"beyond the samples' range {_engine.LOWEST_SAMPLE} to "
                    f"{_engine.HIGHEST_SAMPLE}: give volts_per_count for values in volts")
            counts.append(_readonly(c))
        self._setup(counts[0], counts[1], per_count, units, _rate(sample_rate),
                    _milliseconds(taken_at))
        # The user's own values are the channels', not counts times the factor again.
        self._values = tuple(_readonly(v) if u == "V" else c
                             for v, c, u in zip((values1, values2), counts, units))

    def _setup(self, counts1, counts2, per_count, units, rate, taken_ms, trigger=None,
               marker=None, notices=()):
        self._counts = (counts1, counts2)
        self._per_count = tuple(per_count)
        self._units = tuple(units)
        self._rate = rate
        self._taken_ms = taken_ms
        self._trigger = trigger
        self._marker = marker
        self._notices = tuple(notices)
        self._values = None
        self._codes = False  # not yet known
        self._t = False

    @classmethod
    def _of_counts(cls, counts1, counts2, per_count, units, rate, taken_ms, trigger=None,
                   marker=None, notices=()):
        record = cls.__new__(cls)
        record._setup(_readonly(counts1), _readonly(counts2), per_count, units, rate, taken_ms,
                      trigger, marker, notices)
        return record

    def _channel(self, index):
        if self._values is None:
            self._values = tuple(
                c if u == "counts" else _readonly(c * k)
                for c, k, u in zip(self._counts, self._per_count, self._units))
        return self._values[index]

    @property
    def ch1(self):
        """INP1's values: volts where the record carries its factor, else counts."""
        return self._channel(0)

    @property
    def ch2(self):
        """INP2's values: volts where the record carries its factor, else counts."""
        return self._channel(1)

    @property
    def codes(self):
        """Both channels' whole counts, int32 of shape (2, n), or None when the
        record holds values off whole counts."""
        if self._codes is False:
            c1, c2 = self._counts
            whole = all(_np.array_equal(c, _np.round(c)) for c in (c1, c2))
            self._codes = _readonly(_np.stack((c1, c2)).astype(_np.int32)) if whole else None
        return self._codes

    @property
    def t(self):
        """Each sample's time in seconds (0 at the trigger when known, else at
        the first sample), or None when the sample rate is unknown."""
        if self._t is False:
            if self._rate > 0:
                first = -(self._trigger or 0)
                self._t = _readonly(
                    _np.arange(first, first + len(self), dtype=_np.float64) / self._rate)
            else:
                self._t = None
        return self._t

    @property
    def units(self):
        """("V" or "counts") for INP1 and INP2."""
        return self._units

    @property
    def volts_per_count(self):
        """Each channel's volts per count, None for a channel in counts."""
        return tuple(k if u == "V" else None for k, u in zip(self._per_count, self._units))

    @property
    def sample_rate(self):
        """The sample rate in hertz, or None when unknown."""
        return self._rate if self._rate > 0 else None

    @property
    def taken_at(self):
        """When the record was taken, an aware datetime in UTC, or None."""
        if self._taken_ms is None:
            return None
        return _EPOCH + _datetime.timedelta(milliseconds=self._taken_ms)

    @property
    def clipped(self):
        """(INP1, INP2): whether the channel touched the converter's ends."""
        return tuple(bool(_np.any(c <= _engine.LOWEST_COUNT) or _np.any(c >= _engine.HIGHEST_COUNT))
                     for c in self._counts)

    @property
    def trigger_index(self):
        """The sample the trigger fell on, or None when the record does not know."""
        return self._trigger

    @property
    def notices(self):
        """What the reader left out, cut or scaled, as texts."""
        return self._notices

    def __len__(self):
        return int(self._counts[0].size)

    def __repr__(self):
        rate = f"{self._rate:g} Hz" if self._rate > 0 else "an unknown rate"
        taken = f", taken {self.taken_at.isoformat()}" if self._taken_ms is not None else ""
        return (f"<oscyloskop.Record of {len(self)} samples at {rate}, INP1 in "
                f"{self._units[0]}, INP2 in {self._units[1]}{taken}>")


def _path(path, name="path"):
    if isinstance(path, bytes) or not isinstance(path, (str, _os.PathLike)):
        raise TypeError(f"{name} must be a str or an os.PathLike, not {type(path).__name__}")
    text = _os.fspath(path)
    if not isinstance(text, str):
        raise TypeError(f"{name} must name the file as text, not {type(text).__name__}")
    if not text:
        raise ValueError(f"{name} is empty")
    return text


def _channel_names(channels):
    if channels is None:
        return []
    names = channels.split(",") if isinstance(channels, str) else channels
    try:
        names = list(names)
    except TypeError:
        raise TypeError("channels must be a name, 'A,B' or a sequence of one or two names, "
                        f"not {type(channels).__name__}") from None
    if not 1 <= len(names) <= 2 or not all(isinstance(n, str) and n for n in names):
        raise ValueError(f"channels takes one or two names, as 'A' or ('A', 'B'), "
                         f"not {channels!r}")
    return names


def read(path, channels=None, start=0):
    """Reads a record file: ``read(path, channels=None, start=0) -> Record``.

    Any format the tools read, told by the extension: sigrok sessions (.sr),
    CSV (.csv: this program's, spreadsheets', numpy's, pandas', sigrok's),
    WAV (.wav, .w64) and the program's results files (anything else). Every
    sample from ``start`` on is taken, however long the file.

    channels: the file's channels taken as INP1 and INP2, by name: "A",
        "A,B" or ("A", "B") (one: INP2 is 0); None takes those named INP1 and
        INP2, else the first two.
    start: the file's first sample taken (0).

    Values the file gives in volts with their factor stay volts; another
    tool's values that are not counts are scaled so each channel's largest
    magnitude is 2000 counts, with the factor in volts when the file says
    volts, and a ``RecordNotice`` says so.

    Raises OSError when the system refuses the file (FileNotFoundError,
    PermissionError, IsADirectoryError), ValueError when it is no record
    ("FILE: line 12: why"), TypeError or ValueError for bad arguments.
    """
    text = _path(path)
    names = _channel_names(channels)
    if isinstance(start, bool) or not isinstance(start, (int, _np.integer)):
        raise TypeError(f"start must be a whole number of samples, not {type(start).__name__}")
    if start < 0:
        raise ValueError(f"start must be a sample number from 0, not {start}")
    counts1, counts2, per_count, units, rate, taken_ms, notices = _engine.read_file(
        text, names, int(start))
    for notice in notices:
        _warnings.warn(f"{text}: {notice}", RecordNotice, stacklevel=2)
    return Record._of_counts(counts1, counts2, per_count, units, rate, taken_ms,
                             notices=notices)


def write(record, path):
    """Writes a record to a file: ``write(record, path)``.

    The format is the extension's: .sr (sigrok session), .csv (commas, a
    decimal point), .wav (32-bit float) or .txt (the program's results file:
    whole counts, 32768 samples at most, no volts per count, the time to a
    second). The file is written complete or not at all: a temporary file
    renamed over the name once whole. Values (.sr and .wav in float32),
    units, rate and time are kept as ``read`` gives them back.

    Raises ValueError for an extension of no format or a record the format
    cannot keep (fractions or too many samples in .txt), OSError (errno set)
    when the system refuses the file, TypeError for a record that is none.
    """
    if not isinstance(record, Record):
        raise TypeError(f"record must be an oscyloskop.Record, not {type(record).__name__}")
    text = _path(path)
    failed = _engine.write_file(text, record._counts[0], record._counts[1], record._per_count,
                                record._units, record._rate, record._taken_ms)
    if failed is not None:
        error_number, message = failed
        if error_number:
            raise OSError(error_number, message, text)
        raise ValueError(f"{text}: {message}")


def measure(record):
    """The measurements of window "Pomiary": ``measure(record) -> dict``.

    Returns {"ch1": {...}, "ch2": {...}}, each channel's dict holding:

    minimum, maximum, peak_to_peak, mean, rms, ac_rms (about the mean), base,
    top (the histogram's two levels, IEEE 181): in the channel's unit;
    frequency (Hz), period (s), duty_cycle (%, above the mid level),
    rise_time, fall_time (s, 10 % to 90 % from base to top, the median edge);
    rise_time_below_resolution, fall_time_below_resolution: True when the
    edge is faster than three sample periods and the time is that bound;
    periods: the whole periods used; clipped: touched the converter's ends;
    unit: "V" or "counts".

    A value that cannot be measured is None: a flat signal, fewer than two
    rising crossings or crossings that do not repeat (noise) have no
    frequency; a clipped channel has no peak-to-peak and no edges; an unknown
    rate no times. The numbers are ``oscyloskop-record measure``'s.
    """
    if not isinstance(record, Record):
        raise TypeError(f"record must be an oscyloskop.Record, not {type(record).__name__}")
    ch1, ch2 = _engine.measure_channels(record._counts[0], record._counts[1], record._rate,
                                        record._per_count, record._units, record._marker)
    return {"ch1": ch1, "ch2": ch2}


def spectrum(record, window="blackman-harris", unit=None, peaks=5):
    """The spectrum of window "Widmo": ``spectrum(record, window, unit) -> dict``.

    window: one of WINDOWS ("rectangular", "hann", "hamming",
        "blackman-harris", "flat-top").
    unit: "dBV", "Vrms" (records in volts) or "dBFS"; None takes dBV for a
        record in volts and dBFS for one in counts, as oscyloskop-record does.
    peaks: how many of each channel's highest peaks to list (5, as Widmo).

    Returns a dict:

    frequencies     float64 array of each bin's frequency, DC to half the
                    rate (in bins when the rate is unknown)
    frequency_unit  "Hz" or "bins"
    unit, window    as used
    ch1, ch2        each {"levels": array of each bin's level in ``unit``,
                    "peaks": [{"frequency", "bin", "level"}, ...] highest
                    first (those standing 40 times above a bin's noise
                    and 10 times above the higher peaks' leakage: no
                    side lobe is listed),
                    "figures": {...}}

    The figures (IEEE 1241, from a least-squares sine fit): "fundamental"
    ({"frequency", "bin", "level"} or None), "thd", "thd_plus_n", "snr",
    "sinad", "sfdr" (dB), "enob" (bits), "harmonics" (each with its "orders"),
    and "withheld": None, or why they are not given ("no tone stands clear of
    the noise"), in which case they are None. "thd" alone is None in figures
    that hold when the harmonics are below the noise. The numbers are
    ``oscyloskop-record spectrum``'s.
    """
    if not isinstance(record, Record):
        raise TypeError(f"record must be an oscyloskop.Record, not {type(record).__name__}")
    if not isinstance(window, str):
        raise TypeError(f"window must be a name, not {type(window).__name__}")
    if window not in WINDOWS:
        raise ValueError(f"unknown window {window!r}: give one of {', '.join(WINDOWS)}")
    volts = "V" in record._units
    if unit is None:
        unit = "dBV" if volts else "dBFS"
    if not isinstance(unit, str):
        raise TypeError(f"unit must be a name, not {type(unit).__name__}")
    if unit not in LEVEL_UNITS:
        raise ValueError(f"unknown unit {unit!r}: give one of {', '.join(LEVEL_UNITS)}")
    if unit != "dBFS" and not volts:
        raise ValueError(f"the record is in converter counts: {unit} needs volts "
                         "(give unit='dBFS')")
    if isinstance(peaks, bool) or not isinstance(peaks, (int, _np.integer)):
        raise TypeError(f"peaks must be a whole number, not {type(peaks).__name__}")
    if peaks < 0:
        raise ValueError(f"peaks must be 0 or more, not {peaks}")
    result = _engine.spectrum_channels(record._counts[0], record._counts[1], record._rate,
                                       record._per_count, window, unit, int(peaks))
    ch1, ch2 = result.pop("channels")
    result["ch1"] = ch1
    result["ch2"] = ch2
    return result


# The card.

_SOURCES = ("free", "ch1", "ch2", "external", "both")
_SLOPES = ("rising", "falling")
_DEFAULT_LEVEL = 127  # the window's scroll bar at start-up
_LEVEL_STEP = 16      # counts per position of the scroll bar 0..255


def _rate_text(hz):
    for factor, prefix in ((1e6, "MHz"), (1e3, "kHz")):
        if hz >= factor:
            return f"{hz / factor:g} {prefix}"
    return f"{hz:g} Hz"


class Trigger:
    """What starts a record: ``Trigger(source, level=None, slope="rising")``.

    source: "free" (no trigger: the card records at once), "ch1" or "ch2"
        (the level trigger on that channel), "external" (the trigger input),
        "both" (the level on INP1 or the external input, whichever comes
        first).
    level: the level trigger's threshold in volts when the card's channel is
        calibrated for the input range in use, else in converter counts;
        None keeps the window's start-up level. The card sets it in steps of
        16 counts from -2047 to 2033: the Card reports the level it set.
    slope: "rising" or "falling", the edge of the level or external trigger.
    """

    __slots__ = ("_source", "_level", "_slope")

    def __init__(self, source, level=None, slope="rising"):
        if not isinstance(source, str):
            raise TypeError(f"source must be a name, not {type(source).__name__}")
        if source not in _SOURCES:
            raise ValueError(f"unknown trigger source {source!r}: give one of "
                             f"{', '.join(_SOURCES)}")
        if level is not None:
            if isinstance(level, bool) or not isinstance(
                    level, (int, float, _np.integer, _np.floating)):
                raise TypeError(f"level must be a number or None, not {type(level).__name__}")
            level = float(level)
            if not _math.isfinite(level):
                raise ValueError(f"level must be a finite number, not {level}")
        if slope not in _SLOPES:
            raise ValueError(f"slope must be 'rising' or 'falling', not {slope!r}")
        self._source, self._level, self._slope = source, level, slope

    source = property(lambda self: self._source, doc="free, ch1, ch2, external or both")
    level = property(lambda self: self._level,
                     doc="the threshold in volts (calibrated) or counts, or None")
    slope = property(lambda self: self._slope, doc="rising or falling")

    def __eq__(self, other):
        return isinstance(other, Trigger) and (self._source, self._level, self._slope) == (
            other._source, other._level, other._slope)

    def __hash__(self):
        return hash((self._source, self._level, self._slope))

    def __repr__(self):
        return f"Trigger({self._source!r}, level={self._level!r}, slope={self._slope!r})"


class Card:
    """The card, the simulated card or a replay: made by ``oscyloskop.open``.

    A context manager (``with oscyloskop.open(simulate=True) as card:``);
    ``close()`` leaves the card idle. Its settings are properties named as the
    network instrument's commands; they take effect at the next record, and
    start as the window's:

    sample_rate           Hz, one of the card's rates (RATES)
    post_trigger_samples  256, 512, 28672 or 32768: the samples kept after
                          the trigger (a record holds 512, 1024, 32768 or
                          32768 samples)
    trigger               an oscyloskop.Trigger
    input_range           bool: "zakres nap. wej."
    x100                  bool: "x100"
    show_trigger          bool: "pokaz trigger" (the trigger's sample marked
                          on INP1 at full scale; measure leaves it out)

    acquire(timeout=None) takes one record; records(count=None) iterates.
    caption, base and replaying say what was opened.
    """

    def __init__(self, engine, replay):
        self._engine = engine
        self._replay = replay

    def _card(self):
        if self._engine is None:
            raise ValueError("the card is closed")
        return self._engine

    def _settings(self):
        return self._card().settings()

    def _apply(self, **changes):
        settings = self._settings()
        settings.update(changes)
        self._card().apply(settings)

    @property
    def sample_rate(self):
        """The sample rate in Hz, one of RATES."""
        return RATES[self._settings()["rate_code"]]

    @sample_rate.setter
    def sample_rate(self, hz):
        if isinstance(hz, bool) or not isinstance(hz, (int, float, _np.integer, _np.floating)):
            raise TypeError(f"sample_rate must be a number of hertz, not {type(hz).__name__}")
        if hz not in RATES:
            raise ValueError(f"sample_rate {hz:g} Hz is none of the card's rates: "
                             f"{', '.join(_rate_text(r) for r in RATES)}")
        self._apply(rate_code=RATES.index(hz))

    @property
    def post_trigger_samples(self):
        """The samples kept after the trigger: 256, 512, 28672 or 32768."""
        return POST_TRIGGER_SAMPLES[self._settings()["length_code"]]

    @post_trigger_samples.setter
    def post_trigger_samples(self, samples):
        if isinstance(samples, bool) or not isinstance(samples, (int, _np.integer)):
            raise TypeError("post_trigger_samples must be a whole number, "
                            f"not {type(samples).__name__}")
        if samples not in POST_TRIGGER_SAMPLES:
            raise ValueError(f"post_trigger_samples {samples} is none of the card's: "
                             f"{', '.join(str(s) for s in POST_TRIGGER_SAMPLES)}")
        self._apply(length_code=POST_TRIGGER_SAMPLES.index(samples))

    def _level_factor(self, channel, input_range):
        per_count, units = self._card().units_for(input_range)
        return per_count[channel] if units[channel] == "V" else None

    @property
    def trigger(self):
        """The trigger, an oscyloskop.Trigger; its level in volts when calibrated."""
        s = self._settings()
        source = {"free": "free", "external": "external", "both": "both"}.get(
            s["trigger"], f"ch{s['level_channel']}")
        channel = s["level_channel"] - 1 if source != "both" else 0
        counts = s["level"] * _LEVEL_STEP - 2047
        factor = self._level_factor(channel, s["input_range"])
        falling = s["external_falling"] if source == "external" else s["level_falling"]
        return Trigger(source, counts * factor if factor else float(counts),
                       "falling" if falling else "rising")

    @trigger.setter
    def trigger(self, trigger):
        if not isinstance(trigger, Trigger):
            raise TypeError(f"trigger must be an oscyloskop.Trigger, not {type(trigger).__name__}")
        s = self._settings()
        source = trigger.source
        channel = 2 if source == "ch2" else 1
        level = s["level"]
        if trigger.level is not None:
            factor = self._level_factor(channel - 1, s["input_range"])
            counts = trigger.level / factor if factor else trigger.level
            level = round((counts + 2047) / _LEVEL_STEP)
            if not 0 <= level <= 255:
                lowest, highest = -2047, 255 * _LEVEL_STEP - 2047
                unit = "V" if factor else "counts"
                k = factor or 1
                raise ValueError(f"trigger level {trigger.level:g} {unit} is outside the card's "
                                 f"{lowest * k:g} to {highest * k:g} {unit}")
        falling = trigger.slope == "falling"
        changes = {"level": level, "level_channel": channel,
                   "trigger": {"ch1": "level", "ch2": "level"}.get(source, source)}
        if source in ("ch1", "ch2", "both"):
            changes["level_falling"] = falling
        if source in ("external", "both"):
            changes["external_falling"] = falling
        self._apply(**changes)

    def _flag(name, doc):
        def get(self):
            return self._settings()[name]

        def set(self, value):
            if not isinstance(value, (bool, _np.bool_)):
                raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
            self._apply(**{name: bool(value)})

        return property(get, set, doc=doc)

    input_range = _flag("input_range", '"zakres nap. wej." (True at start-up, as the window)')
    x100 = _flag("x100", '"x100"')
    show_trigger = _flag("show_trigger", '"pokaz trigger": the trigger\'s sample marked on INP1')
    del _flag

    @property
    def caption(self):
        """The start-up's caption: "  Karta zainstalowana pod adresem  -  $0300"."""
        return self._card().caption

    @property
    def base(self):
        """The card's port address."""
        return self._card().base

    @property
    def replaying(self):
        """Whether the simulated card plays a file."""
        return self._card().replaying

    def acquire(self, timeout=None):
        """Takes one record: ``acquire(timeout=None) -> Record``.

        Starts the card with the settings (armed for the trigger, else
        running), waits for the record and reads it out, as the window's
        START does; a replay plays its file from the first sample each time.
        The wait releases the GIL, so other Python threads run meanwhile.

        timeout: seconds to wait at most (None: as long as it takes).

        Raises TimeoutError when no record came within the timeout (the
        trigger never came), KeyboardInterrupt on Ctrl+C; either way the card
        is left idle (STOP) and the next acquire starts afresh. OSError for
        what the card's ports refuse ("I/O error 19": the card is gone).
        """
        if timeout is not None:
            if isinstance(timeout, bool) or not isinstance(
                    timeout, (int, float, _np.integer, _np.floating)):
                raise TypeError(f"timeout must be a number of seconds or None, "
                                f"not {type(timeout).__name__}")
            timeout = float(timeout)
            if not (timeout >= 0):
                raise ValueError(f"timeout must be 0 or more seconds, not {timeout}")
        (counts1, counts2, per_count, units, rate, taken_ms, trigger,
         marker) = self._card().acquire(timeout)
        return Record._of_counts(counts1, counts2, per_count, units, rate, taken_ms,
                                 trigger=trigger, marker=marker)

    def records(self, count=None, timeout=None):
        """Records one after another: ``for record in card.records(10): ...``.

        count: how many (None: until the loop stops); timeout: each record's,
        as acquire's.
        """
        if count is not None:
            if isinstance(count, bool) or not isinstance(count, (int, _np.integer)):
                raise TypeError(f"count must be a whole number or None, "
                                f"not {type(count).__name__}")
            if count < 0:
                raise ValueError(f"count must be 0 or more, not {count}")
        self._card()

        def generate():
            taken = 0
            while count is None or taken < count:
                yield self.acquire(timeout)
                taken += 1

        return generate()

    def close(self):
        """Leaves the card idle and lets it go; the Card cannot be used after."""
        if self._engine is not None:
            self._engine.stop()
            self._engine = None

    def __enter__(self):
        self._card()
        return self

    def __exit__(self, *exception):
        self.close()

    def __repr__(self):
        if self._engine is None:
            return "<oscyloskop.Card, closed>"
        what = f"replaying {self._replay}" if self.replaying else self.caption.strip()
        return f"<oscyloskop.Card {what}, {_rate_text(self.sample_rate)}>"


RATES = tuple(_engine.rates())
"""The card's sample rates in Hz, fastest first."""
POST_TRIGGER_SAMPLES = tuple(_engine.post_trigger_lengths())
"""The samples the card keeps after the trigger, as post_trigger_samples takes them."""

_RAW_IO = ("an interpreter cannot hold the raw-I/O capability (CAP_SYS_RAWIO) the program "
           "may use: the module reaches the card through its driver's node (/dev/oscyloskopN) "
           "or the BAR's resource file, which 'sudo oscyloskop-setup' opens to the group "
           "oscyloskop")


def open(simulate=False, replay=None):
    """Opens the card: ``open(simulate=False, replay=None) -> Card``.

    simulate: False, the card itself; True, the simulated card at $0300 (or a
        port address, such as 0x300); it needs nothing.
    replay: a record file played through the simulated card (any format
        ``read`` takes; 32768 samples at most): every acquire plays it from
        its first sample, at the file's rate when the card has it, so a
        record equals what ``oscyloskop-capture --replay`` keeps with the same
        settings.

    The card is found and started as the window starts it: its address from
    bar.txt in the current folder (which the card finder kartolok writes), its
    ports through the driver's node or the BAR's resource file (see
    oscyloskop-setup). An
    interpreter cannot be given the raw-I/O capability, so the ``ioperm``
    route the program may use is closed to it. Values are volts where the
    operator's calibration (~/.config/oscyloskop/kalibracja.ini) gives them.

    Raises OSError with the start-up's reason ("no card: ...",
    "Privileged instruction.", a replay file's line and reason).
    """
    base = None
    if simulate is True:
        base = 0x300
    elif simulate is not False and simulate is not None:
        if isinstance(simulate, bool) or not isinstance(simulate, (int, _np.integer)):
            raise TypeError(f"simulate must be True, False or a port address, "
                            f"not {type(simulate).__name__}")
        if not 0 < simulate <= 0xFFF0:
            raise ValueError(f"simulate's port address {simulate:#x} is outside 0x1 to 0xfff0")
        base = int(simulate)
    path = None if replay is None else _path(replay, "replay")
    try:
        engine, messages = _engine.open_card(base, path)
    except OSError as error:
        if base is None and path is None:
            where = ""
            if not _os.path.exists("bar.txt"):
                where = (f" (the card's address is read from bar.txt in the current folder, "
                         f"{_os.getcwd()}, which the card finder kartolok writes)")
            raise OSError(f"{error}{where}; {_RAW_IO}") from None
        raise
    for message in messages:
        _warnings.warn(message, RecordNotice, stacklevel=2)
    return Card(engine, path)


__all__ += ["Trigger", "Card", "RATES", "POST_TRIGGER_SAMPLES", "open"]
