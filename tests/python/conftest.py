# Fixtures of the module's tests: the tools beside the module in the build tree, and record
# files made by this program's writers and by the real clients (sigrok-cli, sox).
import os
import shutil
import subprocess

import numpy as np
import pytest

TOOLS = os.path.abspath(os.environ.get("OSCYLOSKOP_TOOLS", ""))


def tool(name):
    path = os.path.join(TOOLS, name)
    if not os.access(path, os.X_OK):
        pytest.skip(f"{path} is not built (OSCYLOSKOP_TOOLS names the programs' folder)")
    return path


def run(*arguments, cwd=None, check=True):
    done = subprocess.run(arguments, cwd=cwd, capture_output=True, text=True, timeout=120,
                          env=dict(os.environ, HOME=cwd or os.environ.get("HOME", "/tmp")))
    if check:
        assert done.returncode == 0, f"{arguments}: {done.returncode}: {done.stderr}"
    return done.stdout


def needs(program):
    if shutil.which(program) is None:
        pytest.skip(f"{program} is not installed")


def signal_volts(samples=4096, rate=1e6, seed=7):
    """A sine with its third harmonic and a little noise, and a square: volts."""
    generator = np.random.default_rng(seed)
    n = np.arange(samples)
    sine = 1.2 * np.sin(2 * np.pi * 1013.7 * n / rate + 0.3)
    sine += 0.01 * np.sin(2 * np.pi * 3 * 1013.7 * n / rate) + generator.normal(0, 2e-3, samples)
    square = np.where((n * 2500.0 / rate) % 1 < 0.3, 0.8, -0.5)
    return sine, square


@pytest.fixture(scope="session")
def foreign_files(tmp_path_factory):
    """Files this program did not write: sigrok-cli's demo sessions, sox's WAVs."""
    folder = tmp_path_factory.mktemp("foreign")
    files = []
    if shutil.which("sigrok-cli"):
        for name, channels, rate in (("demo.sr", "A0,A1", 100000), ("one.sr", "A1", 250000)):
            path = folder / name
            run("sigrok-cli", "-d", "demo", "--config", f"samplerate={rate}", "--channels",
                channels, "--samples", "4000", "-o", str(path))
            files.append(path)
    if shutil.which("sox"):
        for name, encoding in (("s16.wav", ["-b", "16", "-e", "signed-integer"]),
                               ("f32.wav", ["-b", "32", "-e", "floating-point"]),
                               ("s24.wav", ["-b", "24", "-e", "signed-integer"])):
            path = folder / name
            run("sox", "-D", "-n", "-r", "48000", *encoding, "-c", "2", str(path), "synth", "0.2",
                "sine", "1000", "square", "300", "gain", "-3")
            files.append(path)
    return files


@pytest.fixture(scope="session")
def captured_files(tmp_path_factory):
    """A record of the simulated card as oscyloskop-capture keeps it (.sr, in counts: no
    calibration in the tests' home), and the same converted by oscyloskop-record into each of
    this program's other formats."""
    folder = tmp_path_factory.mktemp("captured")
    run(tool("oscyloskop-capture"), "--simulate", "--count", "1", "--rate", "1MHz", "--length",
        "512B", "--format", "sr", "--output", str(folder), cwd=str(folder))
    files = sorted(folder.glob("*.sr"))
    assert len(files) == 1
    for extension in ("csv", "wav", "txt"):
        files.append(files[0].with_suffix("." + extension))
        run(tool("oscyloskop-record"), "convert", str(files[0]), str(files[-1]), cwd=str(folder))
    return files
