# The module's card: the simulated card's records, a replay's records equal to those
# oscyloskop-capture keeps, waits ended by a timeout and by Ctrl+C with other threads running,
# the settings and their refusals, and the README's example run as written.
import os
import re
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np
import pytest

import oscyloskop
from conftest import run, tool

README = Path(__file__).resolve().parents[2] / "README.md"


@pytest.fixture(autouse=True)
def home(tmp_path, monkeypatch):
    # No operator's calibration: records in counts.
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.chdir(tmp_path)


def replay_file(folder, samples=4096, flat=False):
    n = np.arange(samples)
    ch1 = np.zeros(samples) if flat else np.round(1500 * np.sin(2 * np.pi * n / 97.3))
    ch2 = np.zeros(samples) if flat else np.where(n % 50 < 20, 900.0, -400.0)
    path = folder / ("flat.sr" if flat else "played.sr")
    oscyloskop.write(oscyloskop.Record(ch1, ch2, sample_rate=1e6), path)
    return path, np.stack((ch1, ch2)).astype(np.int32)


def test_the_simulated_card_gives_its_signals():
    with oscyloskop.open(simulate=True) as card:
        # The window's start-up settings.
        assert (card.sample_rate, card.post_trigger_samples) == (1000.0, 512)
        assert card.trigger == oscyloskop.Trigger("free", level=-15.0)
        assert (card.input_range, card.x100, card.show_trigger) == (True, False, False)
        assert card.caption == "  Karta zainstalowana pod adresem  -  $0300"
        record = card.acquire(timeout=60)
    assert len(record) == 1024 and record.sample_rate == 1000.0
    assert record.units == ("counts", "counts") and record.codes is not None
    assert record.trigger_index is None and record.t[0] == 0 and record.t[1] == 1e-3
    assert record.taken_at is not None
    measured = oscyloskop.measure(record)
    # INP1 a 10 Hz sine, INP2 a 4 Hz square, whatever their phase.
    assert measured["ch1"]["frequency"] == pytest.approx(10, rel=2e-3)
    assert measured["ch2"]["frequency"] == pytest.approx(4, rel=2e-3)


@pytest.mark.parametrize("post_trigger, trigger", [
    (512, oscyloskop.Trigger("free")),
    (256, oscyloskop.Trigger("ch1", level=0)),
    (28672, oscyloskop.Trigger("ch2", level=100, slope="falling")),
])
def test_a_replay_gives_what_the_capture_tool_keeps(tmp_path, post_trigger, trigger):
    path, counts = replay_file(tmp_path, samples=32768 if post_trigger > 512 else 4096)
    with oscyloskop.open(replay=path) as card:
        assert card.replaying and card.sample_rate == 1e6  # the file's rate, the card has it
        card.post_trigger_samples = post_trigger
        card.trigger = trigger
        records = list(card.records(2, timeout=60))
    # Each acquire plays the file from its first sample: the same record twice.
    np.testing.assert_array_equal(records[0].codes, records[1].codes)
    record = records[0]
    # The samples after the trigger are the file's own, from where the trigger found it; a
    # free run's from the file's first sample (those before come from the card's memory).
    after = record.codes[:, -post_trigger:]
    starts = [offset for offset in range(counts.shape[1] - post_trigger + 1)
              if np.array_equal(counts[:, offset:offset + post_trigger], after)]
    assert starts, "the samples after the trigger are no piece of the file"
    if trigger.source == "free":
        assert starts[0] == 0
    if trigger.source != "free":
        assert record.trigger_index == len(record) - post_trigger
        assert record.t[record.trigger_index] == 0
    # The capture tool with the same settings keeps the same record.
    arguments = ["--trigger", "free"]
    if trigger.source != "free":
        arguments = ["--trigger", "level", "--source", trigger.source[-1], "--edge", trigger.slope,
                     "--level", str(round((trigger.level + 2047) / 16))]
    length = {256: "256B", 512: "512B", 28672: "28kB"}[post_trigger]
    kept = tmp_path / "kept"
    run(tool("oscyloskop-capture"), "--replay", str(path), "--count", "1", "--length", length,
        "--format", "csv", "--output", str(kept), *arguments, cwd=str(tmp_path))
    (file,) = kept.glob("*.csv")
    np.testing.assert_array_equal(oscyloskop.read(file).codes, record.codes)


def never_triggered(tmp_path):
    path, _ = replay_file(tmp_path, flat=True)
    card = oscyloskop.open(replay=path)
    card.trigger = oscyloskop.Trigger("ch1", level=2000)  # a flat record never reaches it
    return card


def test_a_timeout_ends_a_wait_and_other_threads_run_meanwhile(tmp_path):
    stamps, refusals, done, waiting = [], [], threading.Event(), threading.Event()

    def beat():
        while not done.is_set():
            stamps.append(time.monotonic())
            if waiting.is_set() and not refusals:
                # The card is the waiting thread's until its acquire ends (before it begins, the
                # setting is taken).
                try:
                    card.x100 = True
                except RuntimeError as error:
                    refusals.append(str(error))
            time.sleep(0.005)

    with never_triggered(tmp_path) as card:
        beating = threading.Thread(target=beat)
        beating.start()
        began = time.monotonic()
        waiting.set()
        with pytest.raises(TimeoutError, match="no record within the timeout of 0.5 s"):
            card.acquire(timeout=0.5)
        ended = time.monotonic()
        done.set()
        beating.join()
        assert refusals == ["the card is taking a record for another thread: wait for its acquire"]
        assert ended - began >= 0.5
        # The other thread ran while acquire waited: the GIL was not held.
        assert any(began + 0.1 < stamp < ended - 0.1 for stamp in stamps)
        # The card was left idle and takes the next record afresh.
        card.trigger = oscyloskop.Trigger("free")
        assert len(card.acquire(timeout=60)) == 1024


def test_ctrl_c_ends_a_wait(tmp_path):
    if threading.current_thread() is not threading.main_thread():
        pytest.skip("signals reach the main thread only")
    with never_triggered(tmp_path) as card:
        timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
        timer.start()
        try:
            with pytest.raises(KeyboardInterrupt):
                card.acquire()
        finally:
            timer.cancel()
        card.trigger = oscyloskop.Trigger("free")
        assert len(card.acquire(timeout=60)) == 1024


def test_ctrl_c_ends_a_scripts_wait(tmp_path):
    # As a user's script meets it: SIGINT while it waits; the traceback names KeyboardInterrupt.
    path, _ = replay_file(tmp_path, flat=True)
    script = (f"import oscyloskop\ncard = oscyloskop.open(replay={str(path)!r})\n"
              "card.trigger = oscyloskop.Trigger('ch1', level=2000)\nprint('waiting', flush=True)\n"
              "card.acquire()\n")
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, cwd=tmp_path)
    assert child.stdout.readline() == "waiting\n"
    time.sleep(0.2)
    child.send_signal(signal.SIGINT)
    _, errors = child.communicate(timeout=60)
    # Python ends on an uncaught KeyboardInterrupt by the signal itself.
    assert child.returncode == -signal.SIGINT, errors
    assert errors.strip().endswith("KeyboardInterrupt"), errors


def test_settings_round_trip_and_refusals():
    with oscyloskop.open(simulate=0x280) as card:
        assert card.base == 0x280
        for rate in oscyloskop.RATES:
            card.sample_rate = rate
            assert card.sample_rate == rate
        for samples in oscyloskop.POST_TRIGGER_SAMPLES:
            card.post_trigger_samples = samples
            assert card.post_trigger_samples == samples
        for trigger, kept in ((oscyloskop.Trigger("ch2", level=-100.0, slope="falling"),
                               oscyloskop.Trigger("ch2", level=-95.0, slope="falling")),
                              (oscyloskop.Trigger("external", slope="falling"),
                               oscyloskop.Trigger("external", level=-95.0, slope="falling")),
                              (oscyloskop.Trigger("both", level=2033), None),
                              (oscyloskop.Trigger("free", level=-2047), None)):
            card.trigger = trigger
            assert card.trigger == (kept or trigger)
        for name in ("input_range", "x100", "show_trigger"):
            for value in (False, True):
                setattr(card, name, value)
                assert getattr(card, name) is value
        refusals = [
            (lambda: setattr(card, "sample_rate", 2e6), ValueError,
             "2e\\+06 Hz is none of the card's rates: 50 MHz, 25 MHz, 12.5 MHz, 5 MHz, 1 MHz, "
             "500 kHz, 50 kHz, 1 kHz"),
            (lambda: setattr(card, "post_trigger_samples", 1024), ValueError,
             "256, 512, 28672, 32768"),
            (lambda: setattr(card, "trigger", "ch1"), TypeError, "oscyloskop.Trigger"),
            (lambda: setattr(card, "trigger", oscyloskop.Trigger("ch1", level=3000)), ValueError,
             "outside the card's -2047 to 2033 counts"),
            (lambda: setattr(card, "x100", 1), TypeError, "True or False"),
            (lambda: card.acquire(timeout=-1), ValueError, "0 or more seconds, not -1"),
            (lambda: card.acquire(timeout=float("nan")), ValueError, "0 or more seconds"),
            (lambda: card.acquire(timeout="1"), TypeError, "number of seconds"),
            (lambda: card.records(-2), ValueError, "0 or more"),
            (lambda: oscyloskop.Trigger("ch3"), ValueError,
             "unknown trigger source 'ch3': give one of free, ch1, ch2, external, both"),
            (lambda: oscyloskop.Trigger("ch1", slope="up"), ValueError, "'rising' or 'falling'"),
            (lambda: oscyloskop.open(simulate="yes"), TypeError, "port address"),
        ]
        for call, error, text in refusals:
            with pytest.raises(error, match=text):
                call()
    with pytest.raises(ValueError, match="the card is closed"):
        card.acquire()


def test_a_replay_that_is_no_record_is_refused(tmp_path):
    bad = tmp_path / "bad.csv"
    bad.write_text("czas,INP1,INP2\n0,1,2\n1e-6,x,3\n")
    with pytest.raises(OSError, match=re.escape(str(bad)) + ": line 3: "):
        oscyloskop.open(replay=bad)
    with pytest.raises(OSError, match="nothing.sr"):
        oscyloskop.open(replay=tmp_path / "nothing.sr")


def test_the_readmes_example_runs_as_written(tmp_path):
    text = README.read_text()
    example = re.search(r"\n    import numpy as np, oscyloskop\n(.*?)\n\n", text, re.S).group(0)
    code = "\n".join(line[4:] for line in example.strip("\n").splitlines())
    assert len(code.splitlines()) == 10
    oscyloskop.write(oscyloskop.Record(np.round(1000 * np.sin(np.arange(4096) / 7)),
                                       sample_rate=1e6), tmp_path / "rekord.sr")
    done = subprocess.run([sys.executable, "-c", code + "\nprint(average.shape)"], cwd=tmp_path,
                          capture_output=True, text=True, timeout=120,
                          env=dict(os.environ, MPLBACKEND="Agg"))
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert float(lines[0]) == pytest.approx(1e6 / (2 * np.pi * 7), rel=1e-3)
    assert lines[-1] == "(1024,)"


def test_no_card_says_where_it_looked_and_why_not_ioperm(tmp_path):
    # No bar.txt in an empty folder: the start-up's reason, where the address comes from, and
    # why the interpreter has no raw-I/O route.
    with pytest.raises(OSError) as raised:
        oscyloskop.open()
    text = str(raised.value)
    assert text.startswith("File not found.")
    assert f"bar.txt in the current folder, {tmp_path}" in text
    assert "cannot hold the raw-I/O capability (CAP_SYS_RAWIO)" in text
    assert not (tmp_path / "bar.txt").exists()
