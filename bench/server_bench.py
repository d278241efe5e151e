"""oscyloskop-server's speed over loopback, on the simulated card: WAV:DATA? of a 32768-sample
channel as REAL,32 (the median of 200 fetches), and the records a second the server takes in
INIT:CONT ON while a client fetches both channels of every new record, beside what
oscyloskop-capture keeps a second with the same settings (50 MHz, 512B: 1024 samples).
Usage: server_bench.py BIN_DIR [SECONDS]"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "server"))
import server_fixture  # noqa: E402

bin_dir = os.path.abspath(sys.argv[1])
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5
server = server_fixture.Server(os.path.join(bin_dir, "oscyloskop-server"), "--simulate")
client = server_fixture.Line(server.port)

# 1. One channel of 32768 samples as float32, request to last byte.
client.send("ACQ:SRAT 50e6;POIN:POST 32768;:INIT;*WAI;:FORM REAL,32;:WAV:SOUR CHAN1")
assert client.query("WAV:POIN?") == "32768"
times = []
for _ in range(200):
    begin = time.perf_counter()
    client.send("WAV:DATA?")
    data = client.block()
    times.append(time.perf_counter() - begin)
    assert len(data) == 131072
print("WAV:DATA? 32768 x REAL,32 over loopback: median %.2f ms (min %.2f, 90th %.2f)"
      % (statistics.median(times) * 1e3, min(times) * 1e3,
         sorted(times)[int(len(times) * 0.9)] * 1e3))

# 2. Continuous records, every new one fetched (both channels) by the client: one line a
# round, whose queries all read the same record, answered "N;#6...;#6..." (N: ACQ:REC?).
client.send("ACQ:POIN:POST 512")
client.send("INIT:CONT ON")
first = int(client.query("ACQ:REC?"))
fetched = 0
last = first
begin = time.perf_counter()
while time.perf_counter() - begin < seconds:
    client.send("ACQ:REC?;:WAV:SOUR CHAN1;:WAV:DATA?;:WAV:SOUR CHAN2;:WAV:DATA?")
    number = b""
    while not number.endswith(b";"):
        number += client.exact(1)
    blocks = []
    for channel in range(2):
        digits = client.exact(2)
        length = int(client.exact(int(digits[1:2])))
        blocks.append(client.exact(length))
        client.exact(1)  # ';' between the replies, LF after the last
    if int(number[:-1]) != last:
        last = int(number[:-1])
        fetched += 1
elapsed = time.perf_counter() - begin
taken = int(client.query("ACQ:REC?")) - first
client.send("ABOR")
client.close()
server.stop()
server.remove()
print("server, INIT:CONT ON, 1024 samples at 50 MHz: %.0f records/s taken, %.0f records/s "
      "fetched whole (both channels)" % (taken / elapsed, fetched / elapsed))

# 3. oscyloskop-capture with the same settings, onto a tmpfs, for the same time.
folder = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
result = subprocess.run(
    [os.path.join(bin_dir, "oscyloskop-capture"), "--simulate", "--rate", "50MHz", "--length",
     "512B", "--duration", str(seconds), "--format", "wav", "--output", folder],
    capture_output=True, text=True, env=dict(os.environ, HOME=folder))
subprocess.run(["rm", "-rf", folder])
summary = re.search(r"(\d+) records in ([\d.]+) s, (\d+) written .* (\d+) dropped",
                    result.stderr)
records, spent = int(summary.group(1)), float(summary.group(2))
print("oscyloskop-capture, WAV onto a tmpfs, same settings: %.0f records/s (%s written, %s "
      "dropped)" % (records / spent, summary.group(3), summary.group(4)))
print("server fetched / capture kept: %.0f %%" % (100 * fetched / elapsed / (records / spent)))
