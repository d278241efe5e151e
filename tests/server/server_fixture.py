"""Starts oscyloskop-server on a free port for a test, as an ordinary user when run as root
(the server refuses root), and stops it with SIGTERM, checking its clean exit."""
import atexit
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

NOBODY = 65534


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def work_folder():
    """A folder the server's user can read (and its configuration folder)."""
    folder = tempfile.mkdtemp(prefix="oscyloskop-server-")
    os.chmod(folder, 0o755)
    return folder


def as_operator():
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)


class Server:
    def __init__(self, binary, *arguments, folder=None, config=None):
        self.folder = folder or work_folder()
        self.port = free_port()
        env = dict(os.environ, HOME=self.folder,
                   XDG_CONFIG_HOME=config or os.path.join(self.folder, "config"))
        self.errors = open(os.path.join(self.folder, "server.err"), "w+")
        self.process = subprocess.Popen(
            [binary, "--port", str(self.port), *arguments], cwd=self.folder, env=env,
            stdout=subprocess.DEVNULL, stderr=self.errors, preexec_fn=as_operator)
        atexit.register(self.kill)  # a test that fails leaves no server behind
        deadline = time.monotonic() + 60
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("the server did not start: " + self.stderr())
                time.sleep(0.05)
        # The probe's own connection is closed before a test's opens.
        self.wait_for_text("closed")

    def stderr(self):
        self.errors.flush()
        with open(self.errors.name) as f:
            return f.read()

    def wait_for_text(self, text, count=1):
        deadline = time.monotonic() + 60
        while self.stderr().count(text) < count:
            if time.monotonic() > deadline:
                raise RuntimeError("the server never said " + repr(text) + ": " + self.stderr())
            time.sleep(0.02)

    def rss_kib(self):
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmRSS")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=60)
        if status != 0:
            raise RuntimeError("the server ended with status %d: %s" % (status, self.stderr()))
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def connect(port, timeout=60):
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    # A command sent right after another is not held back until the first is acknowledged
    # (Nagle's algorithm against the delayed ACK: 40 ms a round trip), as SCPI clients do.
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


class Line:
    """A raw socket client that sends lines and reads LF-terminated replies."""

    def __init__(self, port, timeout=60):
        self.socket = connect(port, timeout)
        self.buffer = b""

    def send(self, data):
        self.socket.sendall(data if isinstance(data, bytes) else data.encode() + b"\n")

    def reply(self):
        while b"\n" not in self.buffer:
            chunk = self.socket.recv(65536)
            if not chunk:
                raise EOFError("the server closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("latin-1")

    def exact(self, count):
        """`count` bytes, after those already read into the buffer."""
        while len(self.buffer) < count:
            chunk = self.socket.recv(max(65536, count - len(self.buffer)))
            if not chunk:
                raise EOFError("the server closed the connection")
            self.buffer += chunk
        taken, self.buffer = self.buffer[:count], self.buffer[count:]
        return taken

    def block(self):
        """An IEEE 488.2 definite-length block and its LF."""
        header = self.exact(2)
        if header[:1] != b"#":
            raise RuntimeError("no block but " + repr(header + self.buffer[:40]))
        length = int(self.exact(int(header[1:2])))
        data = self.exact(length)
        if self.exact(1) != b"\n":
            raise RuntimeError("a block not ended by LF")
        return data

    def query(self, text):
        self.send(text)
        return self.reply()

    def close(self):
        self.socket.close()
