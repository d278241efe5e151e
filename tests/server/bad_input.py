"""oscyloskop-server against bad input, as a table: each case is sent, its error read back
from the queue, and the next good command must be answered correctly; the server never ends
or grows (resident memory over 10,000 commands). Prints the table.
Usage: bad_input.py SERVER"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_fixture  # noqa: E402

server = server_fixture.Server(sys.argv[1], "--simulate")
failures = []
rows = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


client = server_fixture.Line(server.port)
IDN = client.query("*IDN?")


def good_command_answered(where):
    check(client.query("*IDN?") == IDN, where + ": the next *IDN? is answered")


# (what, bytes sent, the error code SYST:ERR? then gives, a text it names)
errors_table = [
    ("no record yet", b"WAV:DATA?\n", -230, "no record yet"),
    ("undefined header", b"FOO:BAR 1\n", -113, "FOO:BAR"),
    ("query of a command only", b"ABOR?\n", -113, "is no query"),
    ("too many parameters", b"*IDN? 1\n", -108, "Parameter not allowed"),
    ("missing parameter", b"ACQ:SRAT\n", -109, "Missing parameter"),
    ("keyword for a number", b"ACQ:SRAT FAST\n", -104, "Data type error"),
    ("number for a keyword", b"TRIG:SOUR 3\n", -104, "IMM, CHAN1, CHAN2, EXT or BOTH"),
    ("unknown suffix", b"ACQ:SRAT 1 MV\n", -131, "MV"),
    ("level out of range", b"TRIG:LEV 5000\n", -222, "from -2047 to 2033"),
    ("rate the card has not", b"ACQ:SRAT 2e6\n", -224, "50000000, 25000000, 12500000"),
    ("length the card has not", b"ACQ:POIN:POST 1000\n", -224, "256, 512, 28672 or 32768"),
    ("format the card has not", b"FORM REAL,64\n", -224, "REAL,32"),
    ("unclosed string", b"MATH:FUNC \"SUM\n", -102, "not closed"),
    ("block where none is taken", b"ACQ:SRAT #15hello\n", -104, "block"),
    ("control byte in a header", b"*ID\x01N?\n", -101, "Invalid character"),
    ("INIT while one runs", b"TRIG:SOUR EXT;:INIT;:INIT\n", -213, "ABOR first"),
    ("line over 4 KiB", b"*CLS;" * 1000 + b"\n", -363, "4096"),
    ("1 MB line", b"A" * (1 << 20) + b"\n", -363, "4096"),
]
for what, sent, code, text in errors_table:
    client.send(sent)
    reply = client.query("SYST:ERR?")
    check(reply.startswith("%d," % code) and text in reply,
          "%s: SYST:ERR? gives %d naming %r: %s" % (what, code, text, reply))
    shown = sent if len(sent) <= 40 else sent[:30] + b"... (%d bytes)" % len(sent)
    rows.append((what, repr(shown)[2:-1], reply))
    check(client.query("SYST:ERR?") == '0,"No error"', what + ": one error only")
    client.send("ABOR;*RST")
    good_command_answered(what)

# The rest of a line after an error is skipped and a failing query sends nothing.
client.send("FOO;*IDN?")
check(client.query("*OPC?") == "1", "after an error the line's own *IDN? sends nothing")
check(client.query("SYST:ERR?").startswith("-113,"), "its error is queued")
rows.append(("error, then a query in the line", "FOO;*IDN?", "(no reply); -113"))
client.send("*CLS")

# The queue holds 16, the last replaced by -350.
client.send(";".join(["FOO"] * 1) + "\n" + "\n".join(["BAR%d" % i for i in range(20)]))
count = client.query("SYST:ERR:COUN?")
check(count == "16", "the queue holds 16 errors: " + count)
replies = [client.query("SYST:ERR?") for _ in range(16)]
check(replies[-1] == '-350,"Queue overflow"', "the 16th is -350: " + replies[-1])
check(all(r.startswith("-113,") for r in replies[:15]), "the first 15 are the errors")
rows.append(("21 errors in a row", "FOO, BAR0 ... BAR19", "16 queued; the 16th " + replies[-1]))
good_command_answered("queue overflow")

# Binary garbage: a seeded stream of any bytes, then LF.
garbage = random.Random(37).randbytes(200000)
client.send(garbage + b"\n")
client.send("*CLS")
good_command_answered("binary garbage")
rows.append(("200 kB of random bytes", "(seeded)", "errors queued; *IDN? answered after *CLS"))

# A client that disconnects in the middle of a block.
client.send("ACQ:SRAT 50e6;POIN:POST 32768;:INIT;*WAI;:FORM REAL,32;:WAV:DATA?")
partial = server_fixture.connect(server.port)  # refused: the first still holds the card
check(partial.recv(1) == b"", "a second client is closed at once")
partial.close()
rows.append(("a second client", "(connects while the first holds the card)",
             "closed at once; the first goes on"))
head = client.exact(100)
check(head.startswith(b"#6131072"), "a 32768-sample block: " + repr(head[:8]))
client.close()
server.wait_for_text("closed", 2)
client = server_fixture.Line(server.port)
check(client.query("SYST:ERR?") == '0,"No error"', "a new connection starts with an empty queue")
check(client.query("ACQ:SRAT?") == "50000000", "the settings persist across connections")
good_command_answered("disconnect mid-block")
rows.append(("disconnect in a block", "WAV:DATA? of 32768 REAL,32, 100 bytes read, closed",
             "next connection: empty queue, settings kept"))

# A client that connects and never sends holds the card until it goes; the next gets in.
client.close()
server.wait_for_text("closed", 3)
silent = server_fixture.connect(server.port)
server.wait_for_text("opened", 4)  # the probe, two clients before it, the silent one
refused = server_fixture.connect(server.port)
check(refused.recv(1) == b"", "a client after a silent one is refused while it holds the card")
refused.close()
silent.close()
server.wait_for_text("closed", 4)
client = server_fixture.Line(server.port)
good_command_answered("after a silent client")
rows.append(("a silent client", "(connects, sends nothing)", "holds the card; the next gets in "
             "once it closes"))

# Resident memory stays flat over 10,000 commands of every kind.
client.send("INIT;*WAI")
mix = ["*IDN?", "ACQ:SRAT?", "FOO", "SYST:ERR?", "MEAS:VRMS? CHAN2", "WAV:PRE?",
       "FORM REAL,32;:WAV:DATA?", "ACQ:SRAT 2e6", "SYST:ERR?", "STAT:OPER:COND?"]


def commands(count, batch=100):
    """`count` commands of the mix, a line each, sent `batch` lines a write (a few KiB, so the
    write never waits on replies not yet read), then their replies read back in order."""
    for start in range(0, count, batch):
        lines = [mix[i % len(mix)] for i in range(start, min(count, start + batch))]
        client.send("\n".join(lines))
        for command in lines:
            if "?" in command:
                if "DATA" in command:
                    client.block()
                else:
                    client.reply()


commands(1000)
before = server.rss_kib()
commands(10000)
after = server.rss_kib()
check(after - before < 1024, "resident memory over 10,000 commands: %d -> %d KiB" % (before,
                                                                                    after))
rows.append(("10,000 commands of every kind", "", "resident memory %d -> %d KiB" % (before,
                                                                                    after)))
good_command_answered("10,000 commands")
client.close()
server.stop()
server.remove()

width = max(len(r[0]) for r in rows)
for what, sent, reply in rows:
    print("| %s | %s | %s |" % (what.ljust(width), sent, reply))
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("PASS")
