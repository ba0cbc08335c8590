"""End-to-end rig: the sample archive, an anonymous read-only FTP server on
127.0.0.1 that records the commands it gets, and a Door that runs the real
quilt binary on a stdio link and reads its output into an 80x25 terminal
emulator. Needs Debian's /usr/bin/python3 (pyftpdlib, pyte, pytest).
"""
import codecs
import json
import logging
import os
import subprocess
import sys
import threading
import time

import pyte
import pytest
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

SOURCE_DIR = os.environ.get(
    "QUILT_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BUILD_DIR = os.environ.get("QUILT_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
QUILT_BIN = os.environ.get("QUILT_BIN", os.path.join(BUILD_DIR, "quilt"))
HOST = "127.0.0.1"
WAIT_S = 15.0          # longest wait for any screen state
POLL_S = 0.02          # screen polling step
NET_TIMEOUT_MS = 3000  # the door's socket time-out, lowered for the tests

# Keys as a caller's terminal sends them.
ENTER, ESC = "\r", "\x1b"
UP, DOWN, RIGHT, LEFT = "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"
HOME, END, PGUP, PGDN = "\x1b[H", "\x1b[F", "\x1b[5~", "\x1b[6~"

# What the kit sends first to learn the caller's screen size: the window
# size asked for on telnet sockets, the cursor position query elsewhere.
NAWS_REQUEST = b"\xff\xfd\x1f"
SIZE_QUERY = b"\x1b7\x1b[999;999H\x1b[6n\x1b8"


def after_size_query(data):
    """The output with the kit's opening size question taken off the front."""
    for question in (NAWS_REQUEST, SIZE_QUERY):
        if data.startswith(question):
            return data[len(question):]
    return data


# A handler of our own keeps pyftpdlib from logging every session to stderr.
logging.getLogger("pyftpdlib").addHandler(logging.NullHandler())
logging.getLogger("pyftpdlib").setLevel(logging.WARNING)


# ---------------------------------------------------------------- archive --

@pytest.fixture(scope="session")
def archive(tmp_path_factory):
    """The sample archive, generated once; its manifest as a dict with
    "root" added."""
    root = tmp_path_factory.mktemp("archive")
    subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "demo", "make_archive.py"),
                    str(root)], check=True)
    with open(root / "manifest.json") as f:
        manifest = json.load(f)
    manifest["root"] = str(root)
    return manifest


# ------------------------------------------------------------- FTP server --

class FtpServer:
    """pyftpdlib on 127.0.0.1 in a thread. commands holds (COMMAND, arg) in
    the order received, across restarts; stop() drops every connection,
    start() listens again on the same port."""

    def __init__(self, root):
        self.root = root
        self.port = 0
        self.commands = []
        self.lock = threading.Lock()
        self._server = None
        self._thread = None
        self._stop = threading.Event()

    def _handler(self):
        rig = self
        authorizer = DummyAuthorizer()
        authorizer.add_anonymous(self.root)  # read-only: list and retrieve

        class Handler(FTPHandler):
            def pre_process_command(self, line, cmd, arg):
                with rig.lock:
                    rig.commands.append((cmd, arg))
                return super().pre_process_command(line, cmd, arg)

        Handler.authorizer = authorizer
        Handler.banner = "QUILT test archive ready."
        return Handler

    def start(self):
        # A loop of its own each time: pyftpdlib's shared loop dies with close_all().
        self._server = FTPServer((HOST, self.port), self._handler(), ioloop=IOLoop())
        self.port = self._server.address[1]
        self._stop.clear()
        server = self._server

        def run():
            while not self._stop.is_set():
                server.serve_forever(timeout=0.05, blocking=False, handle_exit=False)
            server.close_all()

        self._thread = threading.Thread(target=run, daemon=True)
        self._thread.start()

    def stop(self):
        if self._thread:
            self._stop.set()
            self._thread.join(10)
            self._thread = None

    def seen(self, cmd, arg=None):
        with self.lock:
            return any(c == cmd and (arg is None or a == arg) for c, a in self.commands)

    def wait_seen(self, cmd, timeout=WAIT_S):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.seen(cmd):
                return True
            time.sleep(POLL_S)
        return False

    def args_of(self, cmd):
        with self.lock:
            return [a for c, a in self.commands if c == cmd]


@pytest.fixture
def ftp(archive):
    server = FtpServer(archive["root"])
    server.start()
    yield server
    server.stop()


# ------------------------------------------------------------------- door --

def decode_cp437(data):
    """CP437 for the bytes 0x80-0xFF; below that the bytes stay what they are,
    so control codes reach the emulator as control codes."""
    return "".join(chr(b) if b < 0x80 else bytes([b]).decode("cp437") for b in data)


class AnsweringScreen(pyte.Screen):
    """A pyte screen that answers the cursor position query (ESC[6n) the
    way a caller's terminal does, on the door's input."""

    def __init__(self, columns, rows, answer):
        super().__init__(columns, rows)
        self._answer = answer

    def write_process_input(self, data):
        self._answer(data)


class Door:
    """The quilt binary on a stdio link, its screen in a pyte Screen (80x25
    unless rows says otherwise). With answer_size the screen answers the
    kit's cursor position query, so the door learns its rows; without, the
    query goes unanswered, as from a terminal that does not know it."""

    def __init__(self, args=(), port=1, utf8=False, env=None, rows=25, answer_size=False):
        if answer_size:
            self.screen = AnsweringScreen(80, rows, lambda text: self.send(text))
        else:
            self.screen = pyte.Screen(80, rows)
        self.stream = pyte.Stream(self.screen)
        self.raw = bytearray()
        self.stderr = bytearray()
        self.lock = threading.Lock()
        self.eof = threading.Event()
        self._utf8 = codecs.getincrementaldecoder("utf-8")("replace") if utf8 else None
        full_env = dict(os.environ, QUILT_ARCHIVE_HOST=HOST, QUILT_ARCHIVE_PORT=str(port),
                        QUILT_NET_TIMEOUT_MS=str(NET_TIMEOUT_MS))
        for name, value in (env or {}).items():  # None removes a variable
            if value is None:
                full_env.pop(name, None)
            else:
                full_env[name] = value
        self.proc = subprocess.Popen([QUILT_BIN, "-STDIO", *args], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     env=full_env)
        self._readers = [threading.Thread(target=self._read_out, daemon=True),
                         threading.Thread(target=self._read_err, daemon=True)]
        for t in self._readers:
            t.start()

    def _read_out(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            text = self._utf8.decode(chunk) if self._utf8 else decode_cp437(chunk)
            with self.lock:
                self.raw += chunk
                self.stream.feed(text)
        self.eof.set()

    def _read_err(self):
        fd = self.proc.stderr.fileno()
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            with self.lock:
                self.stderr += chunk

    # -- input
    def send(self, *keys):
        data = "".join(keys).encode("latin-1")
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
        except (BrokenPipeError, ValueError):
            pass

    def hang_up(self):
        """The caller's side of the link closes."""
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass

    # -- what the caller sees
    def row(self, n):
        """Screen row n (1-based), trailing blanks removed."""
        with self.lock:
            return self.screen.display[n - 1].rstrip()

    def text(self):
        with self.lock:
            return "\n".join(line.rstrip() for line in self.screen.display)

    def cursor(self):
        with self.lock:
            return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def cell(self, row, col):
        """(char, fg, bg, bold) of a cell, 1-based; colours as pyte names."""
        with self.lock:
            c = self.screen.buffer[row - 1][col - 1]
            return c.data, c.fg, c.bg, c.bold

    def output(self):
        with self.lock:
            return bytes(self.raw)

    def wait_for(self, what, row=None, timeout=WAIT_S):
        """Waits until `what` (a text, or a predicate on the Door) holds: the
        text on the given row, or anywhere on the screen. Returns the row's or
        the screen's text; fails with a dump of the screen."""
        deadline = time.monotonic() + timeout
        while True:
            seen = self.row(row) if row else self.text()
            ok = what(self) if callable(what) else what in seen
            if ok:
                return seen
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %r%s\n--- screen ---\n%s\n"
                                     "--- stderr ---\n%s" % (
                                         what, " on row %d" % row if row else "", self.text(),
                                         self.stderr.decode("utf-8", "replace")[-3000:]))
            time.sleep(POLL_S)

    def wait_exit(self, timeout=WAIT_S):
        """The exit code, once the process has ended and its output and its
        stderr are read."""
        code = self.proc.wait(timeout)
        self.eof.wait(timeout)
        for t in self._readers:
            t.join(timeout)
        return code

    def running(self):
        return self.proc.poll() is None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(10)
        for t in self._readers:
            t.join(5)
        for f in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                f.close()
            except (BrokenPipeError, OSError):
                pass

    # -- walking the archive
    def wait_list(self, title):
        """A list screen with this title on row 3 and its counter drawn."""
        self.wait_for(title, row=3)
        return self.wait_for(lambda d: "/" in d.row(22), row=22)

    def pick(self, items, name, title_after=None):
        """Selects name in a list shown with these items (Home, then Down)
        and opens it with Enter."""
        index = items.index(name)
        self.send(HOME, DOWN * index)
        self.wait_for(lambda d: d.row(22).strip() == "%d/%d" % (index + 1, len(items)), row=22)
        self.send(ENTER)
        if title_after:
            self.wait_list(title_after)


@pytest.fixture
def door():
    """Door(args, port, utf8, env, rows, answer_size) factory; every door is
    killed at teardown."""
    started = []

    def start(args=(), port=1, utf8=False, env=None, rows=25, answer_size=False):
        d = Door(args, port, utf8, env, rows, answer_size)
        started.append(d)
        return d

    yield start
    for d in started:
        d.close()
    # Sanitizer builds check for leaks as the door ends (exit code 23): a
    # door that ended with a report fails its test even when the test did
    # not look at the exit code.
    leaks = [d.stderr.decode("utf-8", "replace") for d in started
             if b"LeakSanitizer" in d.stderr]
    assert not leaks, leaks[0][-3000:]


@pytest.fixture
def browse(archive, ftp, door):
    """A door on the list of years of the sample archive."""
    def start(args=(), utf8=False, title="Years"):
        d = door(args, ftp.port, utf8)
        d.wait_list(title)
        return d
    return start


@pytest.fixture
def browse_with_env(archive, ftp, door):
    """browse, with environment variables of the test's own."""
    def start(env, args=()):
        d = door(args, ftp.port, env=env)
        d.wait_list("Years")
        return d
    return start


def go_to_files(d, archive, year, pack):
    """From the years to the file list of year/pack."""
    d.pick(archive["years"], year, "Art packs from %s" % year)
    d.pick(archive["packs"][year], pack, "Files in %s" % pack)


def file_names(archive, year, pack):
    return [f["name"] for f in archive["files"]["%s/%s" % (year, pack)]]
