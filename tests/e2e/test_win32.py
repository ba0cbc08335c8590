"""The 32-bit Windows build under Wine: quilt.exe on a stdio link walks the
road of one request (years, packs, files, an art file shown, back, Esc to
the end) against pyftpdlib on 127.0.0.1. Skipped without build-win32/quilt.exe
or wine. Self-contained: a tiny archive, its own server and pyte screen."""
import logging
import os
import shutil
import subprocess
import threading
import time

import pyte
import pytest
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

SOURCE_DIR = os.environ.get(
    "QUILT_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
WIN32_DIR = os.environ.get("QUILT_WIN32_DIR", os.path.join(SOURCE_DIR, "build-win32"))
QUILT_EXE = os.path.join(WIN32_DIR, "quilt.exe")
WINE = shutil.which("wine")
WAIT_S = 60.0  # longest wait for any screen state (Wine starts slowly)
POLL_S = 0.05  # screen polling step
ENTER, ESC = b"\r", b"\x1b"
ART_TEXT = "Hello from the 32-bit door"

pytestmark = pytest.mark.skipif(not (WINE and os.path.exists(QUILT_EXE)),
                                reason="needs build-win32/quilt.exe and wine")

logging.getLogger("pyftpdlib").setLevel(logging.WARNING)


@pytest.fixture
def archive_port(tmp_path):
    raw = tmp_path / "pack" / "2024" / "wine-pack" / "raw"
    raw.mkdir(parents=True)
    (raw / "HELLO.ANS").write_bytes(
        b"\x1b[0;1;33m" + ART_TEXT.encode() + b"\x1b[0m\r\n\xdb\xdb\xb2\xb1\xb0\r\n")
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(str(tmp_path))
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer})
    server = FTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.05},
                              daemon=True)
    thread.start()
    yield server.address[1]
    server.close_all()


class WineDoor:
    """quilt.exe -STDIO under Wine, its output on an 80x25 pyte screen."""

    def __init__(self, port, args=("-STDIO",), cwd=None):
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.lock = threading.Lock()
        env = dict(os.environ, QUILT_ARCHIVE_HOST="127.0.0.1", QUILT_ARCHIVE_PORT=str(port),
                   QUILT_NET_TIMEOUT_MS="10000", WINEDEBUG="-all", DISPLAY="",
                   WINEDLLOVERRIDES="mscoree,mshtml=",
                   WINEPREFIX=os.environ.get("WINEPREFIX", os.path.join(WIN32_DIR, "wineprefix")))
        self.proc = subprocess.Popen([WINE, QUILT_EXE, *args], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                     cwd=cwd)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                return
            # CP437 above 0x7F; control codes stay control codes for pyte.
            text = "".join(chr(b) if b < 0x80 else bytes([b]).decode("cp437") for b in chunk)
            with self.lock:
                self.stream.feed(text)

    def send(self, keys):
        self.proc.stdin.write(keys)
        self.proc.stdin.flush()

    def text(self):
        with self.lock:
            return "\n".join(line.rstrip() for line in self.screen.display)

    def wait_for(self, what):
        deadline = time.monotonic() + WAIT_S
        while what not in self.text():
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise AssertionError("no %r on the screen:\n%s" % (what, self.text()))
            time.sleep(POLL_S)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(WAIT_S)


def test_road_of_one_request_under_wine(archive_port):
    door = WineDoor(archive_port)
    try:
        door.wait_for("Years")
        door.send(ENTER)
        door.wait_for("Art packs from 2024")
        door.send(ENTER)
        door.wait_for("Files in wine-pack")
        door.send(ENTER)
        door.wait_for(ART_TEXT)
        assert "\u2588\u2588\u2593\u2592\u2591" in door.text()  # CP437 blocks as sent
        door.send(ENTER)
        door.wait_for("Files in wine-pack")
        door.send(ESC)
        door.wait_for("Art packs from 2024")
        door.send(ESC)
        door.wait_for("Years")
        door.send(ESC)
        assert door.proc.wait(WAIT_S) == 0
        assert door.text().strip() == ""  # the screen is cleared on the way out
    finally:
        door.close()


def test_caller_gone_ends_with_carrier_lost(archive_port):
    door = WineDoor(archive_port)
    try:
        door.wait_for("Years")
        door.proc.stdin.close()  # the pipe's far end closes: ReadFile sees a broken pipe
        assert door.proc.wait(WAIT_S) == 3
    finally:
        door.close()


def test_no_drop_file_is_a_start_up_error_on_stderr(archive_port, tmp_path):
    # No display: the message box returns at once, and the text is on stderr too.
    door = WineDoor(archive_port, args=(), cwd=str(tmp_path))
    try:
        assert door.proc.wait(WAIT_S) == 2
        err = door.proc.stderr.read().decode("latin-1")
        assert "QUILT 1.0: cannot start the session: no drop file" in err
    finally:
        door.close()
