#!/usr/bin/python3
"""The Python module's speed against the C++ it wraps, in rounds interleaved with it.

1. read: a 32768-sample .sr of the simulated card into numpy (oscyloskop.read, the
   channels touched) against the C++ reader alone: BM_ReadRecord/0 of oscyloskop_bench (the
   same kind of record, the simulated card's 32768 samples at 1 MHz in counts), and the module's
   engine without the Record around it.
2. acquire: records a second from the simulated card (1 MHz, 1024 samples) by
   Card.records against oscyloskop-capture's loop with the same settings (keeping WAV files
   on a tmpfs, the cheapest format to write: the time it gives includes writing the last).

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [BUILD_DIR] [ROUNDS]
Prints medians over the rounds; no figure is checked.
"""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import oscyloskop
from oscyloskop import _oscyloskop as engine

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
RECORDS = 1000


def median_seconds(call, repeat):
    times = []
    for _ in range(repeat):
        began = time.perf_counter()
        call()
        times.append(time.perf_counter() - began)
    return statistics.median(times)


def cpp_reader_ms():
    bench = os.path.join(BUILD, "bin", "oscyloskop_bench")
    if not os.access(bench, os.X_OK):
        return None
    out = subprocess.run([bench, "--benchmark_filter=BM_ReadRecord/0$",
                          "--benchmark_repetitions=5", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    for row in json.loads(out)["benchmarks"]:
        if row.get("aggregate_name") == "median":
            return row["real_time"]  # ms, the benchmark's unit
    return None


def capture_rate(folder):
    capture = os.path.join(BUILD, "bin", "oscyloskop-capture")
    kept = os.path.join(folder, "kept")
    done = subprocess.run([capture, "--simulate", "--rate", "1MHz", "--length", "512B",
                           "--count", str(RECORDS), "--format", "wav", "--output", kept],
                          capture_output=True, text=True, check=True, cwd=folder,
                          env=dict(os.environ, HOME=folder))
    taken, seconds = re.search(r"(\d+) records in ([\d.]+) s", done.stderr).groups()
    shutil.rmtree(kept)
    return int(taken) / float(seconds)


def python_rate(card):
    began = time.perf_counter()
    for record in card.records(RECORDS):
        record.ch1, record.ch2
    return RECORDS / (time.perf_counter() - began)


def main():
    shm = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory(dir=shm) as folder:
        os.environ["HOME"] = folder  # no operator's calibration: counts, as the C++ bench
        with oscyloskop.open(simulate=True) as card:
            card.sample_rate = 1e6
            card.post_trigger_samples = 32768
            full = card.acquire(timeout=60)
            path = os.path.join(folder, "full.sr")
            oscyloskop.write(full, path)
            size = os.path.getsize(path)

            def read_record():
                record = oscyloskop.read(path)
                record.ch1, record.ch2

            reads, engine_reads, cpp, captured, acquired = [], [], [], [], []
            card.post_trigger_samples = 512
            for _ in range(ROUNDS):
                reads.append(median_seconds(read_record, 50) * 1e3)
                engine_reads.append(median_seconds(lambda: engine.read_file(path, [], 0), 50) * 1e3)
                cpp_ms = cpp_reader_ms()
                if cpp_ms is not None:
                    cpp.append(cpp_ms)
                captured.append(capture_rate(folder))
                acquired.append(python_rate(card))
    print(f"read of a {len(full)}-sample .sr ({size} bytes), medians of {ROUNDS} rounds:")
    print(f"  oscyloskop.read, channels touched:        {statistics.median(reads):.2f} ms")
    print(f"  the module's C++ reader without a Record: {statistics.median(engine_reads):.2f} ms")
    if cpp:
        ratio = statistics.median(reads) / statistics.median(cpp)
        print(f"  BM_ReadRecord/0 (C++ reader alone):       {statistics.median(cpp):.2f} ms"
              f"  -> read is {ratio:.2f}x")
    print(f"records of 1024 samples at 1 MHz from the simulated card, {RECORDS} a round:")
    rate_c, rate_p = statistics.median(captured), statistics.median(acquired)
    print(f"  oscyloskop-capture: {rate_c:.0f} records/s")
    print(f"  Card.records:       {rate_p:.0f} records/s ({100 * (rate_p / rate_c - 1):+.1f} %)")


if __name__ == "__main__":
    main()
