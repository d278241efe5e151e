"""oscyloskop-server driven by pyvisa with pyvisa-py, as a lab script drives an instrument: a
record whose values are known (a replayed file) set up, taken and fetched in all three formats,
and a long record waited for. Prints the session's transcript.
Usage: pyvisa_session.py SERVER CAPTURE"""
import os
import subprocess
import sys
import time

import numpy as np
import pyvisa

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_fixture  # noqa: E402

server_binary, capture_binary = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


folder = server_fixture.work_folder()
config = os.path.join(folder, "config")
os.makedirs(os.path.join(config, "oscyloskop"))
os.chmod(config, 0o755)
os.chmod(os.path.join(config, "oscyloskop"), 0o755)
# The operator's calibration: 5 mV per count with "zakres" on, so the values are volts.
VOLTS_PER_COUNT = 0.005
with open(os.path.join(config, "oscyloskop", "kalibracja.ini"), "w") as f:
    f.write("[zakres_wlaczony]\nwolty_na_kod=0.005\n")

# A record whose every value is known: a sine on INP1 and a ramp on INP2, at 1 MHz, both
# periodic in the file (the card plays it round: the samples before the trigger are its end).
rng = np.random.default_rng(37)
n = 2048
t = np.arange(n)
PERIODS = 29
inp1 = np.round(1500 * np.sin(2 * np.pi * t * PERIODS / n + 0.4)).astype(int)
inp2 = ((t * 25) % 1600 - 800 + rng.integers(-3, 4, n)).astype(int)
known = os.path.join(folder, "known.csv")
with open(known, "w") as f:
    f.write("time [s],INP1 [counts],INP2 [counts]\n")
    for i in range(n):
        f.write("%.9g,%d,%d\n" % (i * 1e-6, inp1[i], inp2[i]))
os.chmod(known, 0o644)

# What the capture tool keeps of it with the same settings (512 after the trigger).
subprocess.run([capture_binary, "--replay", known, "--count", "1", "--format", "csv", "--counts",
                "--length", "512B", "--output", os.path.join(folder, "kept")],
               check=True, env=dict(os.environ, HOME=folder, XDG_CONFIG_HOME=config),
               stderr=subprocess.DEVNULL)
kept = np.genfromtxt(os.path.join(folder, "kept", "rekord-000001.csv"), delimiter=",",
                     skip_header=1)

server = server_fixture.Server(server_binary, "--replay", known, folder=folder, config=config)
transcript = []
rm = pyvisa.ResourceManager("@py")
resource = "TCPIP0::127.0.0.1::%d::SOCKET" % server.port
scope = rm.open_resource(resource, read_termination="\n", write_termination="\r\n")
scope.timeout = 10000


def query(text):
    reply = scope.query(text)
    transcript.append(">>> scope.query(%r)\n%r" % (text, reply))
    return reply


def write(text):
    scope.write(text)
    transcript.append(">>> scope.write(%r)" % text)


transcript.append(">>> rm = pyvisa.ResourceManager('@py')")
transcript.append(">>> scope = rm.open_resource(%r, read_termination='\\n')" % resource)
idn = query("*IDN?")
fields = idn.split(",")
check(len(fields) == 4 and all(fields) and " " not in fields[3], "*IDN? has four fields: " + idn)
check(float(query("ACQ:SRAT?")) == 1e6, "a replay plays at its file's rate, 1 MHz")
write("*RST")
check(float(query("ACQ:SRAT?")) == 1e6, "*RST keeps the replayed file's rate")
write("ACQ:SRAT 5e6")
check(float(query("ACQuire:SRATe?")) == 5e6, "the rate set is read back")
write("acq:srat 1 MHz")
check(float(query("ACQ:SRAT?")) == 1e6, "the rate with a suffix, in lower case")
write("ACQ:POIN:POST 512")
check(query("ACQ:POIN:POST?") == "512", "the length after the trigger is read back")
check(query("ACQ:POIN?") == "1024", "a record of 512 after the trigger keeps 1024 samples")
write("INIT")
check(query("*OPC?") == "1", "*OPC? answers 1 once the record is in")

preamble = query("WAV:PRE?").split(",")
check(len(preamble) == 10, "the preamble has ten fields")
points, x_increment, x_origin = int(preamble[2]), float(preamble[4]), float(preamble[5])
check(points == 1024, "the preamble's points: " + preamble[2])
check(abs(x_increment - 1e-6) < 1e-15, "x increment is the sample period")
check(abs(x_origin + 512e-6) < 1e-12, "x origin is minus the pre-trigger time")

volts = {}
for source, column in (("CHAN1", 1), ("CHAN2", 2)):
    write("WAV:SOUR " + source)
    write("FORM:DATA REAL,32")
    write("FORM:BORD NORM")
    pre = [float(x) for x in query("WAV:PRE?").split(",")]
    real = np.array(scope.query_binary_values("WAV:DATA?", datatype="f", is_big_endian=True,
                                              container=np.array), dtype=np.float64)
    transcript.append(">>> scope.query_binary_values('WAV:DATA?', datatype='f', "
                      "is_big_endian=True)\n%d values: %s ..." % (len(real), real[:4]))
    real_volts = (real - pre[9]) * pre[7] + pre[8]
    write("FORM:BORD SWAP")
    swapped = np.array(scope.query_binary_values("WAV:DATA?", datatype="f",
                                                 is_big_endian=False, container=np.array))
    check(np.array_equal(swapped, real), source + ": SWAP gives the same values little-endian")
    write("FORM UINT,16")
    pre = [float(x) for x in query("WAV:PRE?").split(",")]
    words = np.array(scope.query_binary_values("WAV:DATA?", datatype="H", is_big_endian=False,
                                               container=np.array), dtype=np.float64)
    word_volts = (words - pre[9]) * pre[7] + pre[8]  # Keysight's formula
    rigol_volts = (words - pre[8] - pre[9]) * pre[7]  # Rigol's, the same with y origin 0
    write("FORM ASC")
    pre = [float(x) for x in query("WAV:PRE?").split(",")]
    ascii_values = np.array(scope.query_ascii_values("WAV:DATA?", container=np.array))
    transcript.append(">>> scope.query_ascii_values('WAV:DATA?')\n%d values: %s ..."
                      % (len(ascii_values), ascii_values[:4]))
    counts = kept[:, column]
    expected = (counts * VOLTS_PER_COUNT).astype(np.float32).astype(np.float64)
    check(np.array_equal(words - 2047, counts),
          source + ": the raw words are the capture tool's counts plus 2047")
    check(np.array_equal(real_volts, expected), source + ": REAL,32 is the counts in volts")
    check(np.array_equal(ascii_values.astype(np.float32), expected.astype(np.float32)),
          source + ": ASCii gives the same float32 values")
    check(np.array_equal(word_volts.astype(np.float32), expected.astype(np.float32)),
          source + ": UINT,16 scaled by the preamble gives the same volts")
    check(np.array_equal(word_volts, rigol_volts), source + ": both vendors' formulas agree")
    # After the trigger the card plays the file from its first sample.
    original = inp1 if column == 1 else inp2
    check(np.array_equal(counts[512:], original[:512]),
          source + ": the samples after the trigger are the file's first 512")
    volts[source] = real_volts

# The measurements against numpy's own on the same values.
frequency = float(query("MEAS:FREQ? CHAN1"))
sine_hz = 1e6 * PERIODS / n
check(abs(frequency - sine_hz) / sine_hz < 1e-3, "MEAS:FREQ? of the sine: %g" % frequency)
rms = float(query("MEAS:VRMS? CHAN1"))
check(abs(rms - np.sqrt(np.mean(volts["CHAN1"] ** 2))) < 1e-6, "MEAS:VRMS? is numpy's RMS")
vpp = float(query("MEAS:VPP? CHAN2"))
check(abs(vpp - np.ptp(volts["CHAN2"])) < 1e-6, "MEAS:VPP? is numpy's peak-to-peak")
write("MEAS:WIND HANN")
check(query("MEAS:WIND?") == "HANN", "the spectrum's window is read back")
snr = float(query("MEAS:SNR? CHAN1"))
check(snr > 50, "the SNR of a clean 12-bit sine: %g dB" % snr)

# A long record at a slow rate: 32768 samples at 50 kHz, waited for with *OPC? under a
# raised timeout, then polled through STAT:OPER:COND?.
write("ACQ:SRAT 50e3;POIN:POST 32768")
write("INIT")
scope.timeout = 120000
transcript.append(">>> scope.timeout = 120000")
check(query("*OPC?") == "1", "*OPC? waits for a long record")
check(query("WAV:POIN?") == "32768", "the long record's points")
write("INIT")
polls = 0
while int(scope.query("STAT:OPER:COND?")) & 16:
    polls += 1
    time.sleep(0.05)
check(query("WAV:POIN?") == "32768", "the record polled for is in")
check(query("SYST:ERR?") == '0,"No error"', "no error in the whole session")
scope.close()
rm.close()
server.stop()
print("\n".join(transcript))
print("(STAT:OPER:COND? polled %d times)" % polls)
server.remove()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("PASS")
