"""The kit's input side in a real process (input_probe): the caller's screen
size from NAWS on a socket or from the cursor report on a pipe, the
inactivity warning and its removal, and the limits in force while the door
never waits for a key."""
import os
import socket
import subprocess
import time

import pytest

from conftest import BUILD_DIR, DOWN, HOME, NAWS_REQUEST, SIZE_QUERY, WAIT_S, POLL_S
from scripted import ScriptedServer

PROBE = os.path.join(BUILD_DIR, "tests", "kit", "input_probe")
IAC, SB, SE, WILL, WONT = 255, 250, 240, 251, 252
NAWS = 31

pytestmark = pytest.mark.skipif(not os.path.exists(PROBE), reason="no input_probe in this build")


def naws(columns, rows):
    block = bytes([columns >> 8, columns & 255, rows >> 8, rows & 255]).replace(b"\xff", b"\xff\xff")
    return bytes([IAC, SB, NAWS]) + block + bytes([IAC, SE])


class Probe:
    """input_probe on a socket pair (telnet) or on pipes (-STDIO); what it
    sends is collected in seen."""

    def __init__(self, args, on_socket):
        self.seen = b""
        if on_socket:
            self.ours, theirs = socket.socketpair()
            self.proc = subprocess.Popen([PROBE, "-SOCKET", str(theirs.fileno()), *args],
                                         pass_fds=[theirs.fileno()], stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            theirs.close()
            self.ours.setblocking(False)
            self._read = lambda: self.ours.recv(65536)
            self._write = self.ours.sendall
        else:
            self.proc = subprocess.Popen([PROBE, "-STDIO", *args], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            os.set_blocking(self.proc.stdout.fileno(), False)
            self._read = lambda: os.read(self.proc.stdout.fileno(), 65536)
            self._write = lambda data: (self.proc.stdin.write(data), self.proc.stdin.flush())

    def send(self, data):
        self._write(data)

    def read_until(self, needle, timeout=WAIT_S):
        """Waits until the output holds needle; returns the output so far."""
        deadline = time.monotonic() + timeout
        while needle not in self.seen:
            try:
                chunk = self._read()
                if chunk == b"":
                    break
                self.seen += chunk
            except (BlockingIOError, InterruptedError):
                pass
            if time.monotonic() > deadline:
                break
            time.sleep(POLL_S)
        assert needle in self.seen, self.seen
        return self.seen

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(WAIT_S)
        return self.proc.returncode


@pytest.fixture
def probe():
    started = []

    def start(args=(), on_socket=False):
        p = Probe(args, on_socket)
        started.append(p)
        return p

    yield start
    for p in started:
        p.close()


def test_naws_answer_and_later_change_on_a_socket(probe):
    p = probe(["-PROBE-SIZE"], on_socket=True)
    p.read_until(NAWS_REQUEST)
    p.send(bytes([IAC, WILL, NAWS]) + naws(80, 40))
    p.read_until(b"size 80x40\r\nready\r\n")
    assert SIZE_QUERY not in p.seen  # NAWS answered: no cursor query
    p.send(naws(100, 60) + b"s")
    p.read_until(b"c115\r\nsize 100x60\r\n")


@pytest.mark.parametrize("refusal", [bytes([IAC, WONT, NAWS]), b""], ids=["WONT", "silence"])
def test_socket_without_naws_falls_back_to_the_cursor_report(probe, refusal):
    p = probe(["-PROBE-SIZE"], on_socket=True)
    p.read_until(NAWS_REQUEST)
    p.send(refusal)
    p.read_until(SIZE_QUERY)
    p.send(b"\x1b[30;80R")
    p.read_until(b"size 80x30\r\nready\r\n")


@pytest.mark.parametrize("answer,size", [
    (b"\x1b[50;80R", b"80x50"),
    (b"", b"80x25"),          # no answer: the usual screen
    (b"\x1b[10;80R", b"80x20"),  # fewer rows than the door draws
    (b"\x1b[200;132R", b"132x100"),
], ids=["50 rows", "no answer", "10 rows", "200 rows"])
def test_cursor_report_on_a_pipe(probe, answer, size):
    p = probe(["-PROBE-SIZE"])
    p.read_until(SIZE_QUERY)
    p.send(answer)
    p.read_until(b"size " + size + b"\r\nready\r\n")


def test_cursor_report_later_is_no_key(probe):
    p = probe(["-PROBE-SIZE"])
    p.read_until(SIZE_QUERY)
    p.send(b"\x1b[25;80R")
    p.read_until(b"ready\r\n")
    p.send(b"a\x1b[41;8")
    p.send(b"0Rs")
    seen = p.read_until(b"size 80x41\r\n")
    assert seen.endswith(b"ready\r\nc97\r\nc115\r\nsize 80x41\r\n")


def test_inactivity_warning_shown_then_taken_away_by_a_key(probe):
    p = probe(["-PROBE-IDLE4", "-PROBE-WARN3"])
    p.send(b"\x1b[25;80R")
    p.read_until(b"No key pressed for a while: press a key to stay in the door.")
    notice = p.seen[p.seen.index(b"ready\r\n") + 7:]
    assert notice.startswith(b"\x1b7\x1b[s\x1b[25;1H")
    assert notice.endswith(b"\x1b[K\x1b[0m\x1b[u\x1b8")
    p.send(b"x")
    seen = p.read_until(b"c120\r\n")
    assert seen.endswith(b"\x1b7\x1b[s\x1b[25;1H\x1b[0m\x1b[K\x1b[u\x1b8c120\r\n")
    assert p.proc.poll() is None
    # Warned again before the limit, then ended for inactivity.
    p.read_until(b"No key pressed for a while: returning you to the BBS.")
    assert p.proc.wait(WAIT_S) == 4


@pytest.mark.parametrize("on_socket,extra", [(False, []), (True, []), (False, ["-PROBE-LATE"])],
                         ids=["pipe", "socket", "limit set after kit_init"])
def test_inactivity_limit_while_the_door_never_waits_for_a_key(probe, on_socket, extra):
    p = probe(["-PROBE-IDLE1", "-PROBE-BUSY", *extra], on_socket=on_socket)
    p.read_until(b"ready\r\n")
    p.read_until(b"No key pressed for a while: returning you to the BBS.")
    assert p.proc.wait(WAIT_S) == 4


def test_64_kib_of_down_arrows_at_the_year_list_give_no_esc(browse, archive):
    # Far more type-ahead than the kit keeps: whole keys are dropped, and
    # no Esc is made of a cut sequence (Esc here would end the door).
    d = browse()
    years = archive["years"]
    d.send(DOWN * (65536 // len(DOWN) + 1))
    d.wait_for(lambda d: d.row(22).strip() == "%d/%d" % (len(years), len(years)), row=22)
    d.send(HOME)
    d.wait_for(lambda d: d.row(22).strip() == "1/%d" % len(years), row=22)
    assert d.running()


@pytest.mark.parametrize("greeting", [
    "wait-close",                                              # silence
    "\n".join(["send 220-still greeting you\\r\\n", "pause 300"] * 40) + "\nwait-close",
], ids=["silent", "endless 220-"])
def test_inactivity_limit_during_a_stalled_greeting(door, tmp_path, greeting):
    # The archive never finishes its greeting, and its time-outs are long:
    # the caller's inactivity limit (shortened here) still ends the session.
    server = ScriptedServer(greeting + "\n", tmp_path)
    config = tmp_path / "quilt.cfg"
    config.write_text("InactivitySeconds = 2\n")
    try:
        d = door(["-C", str(config)], port=server.port, env={"QUILT_NET_TIMEOUT_MS": "60000"})
        d.wait_for("Connecting")
        assert d.wait_exit() == 4
        assert b"No key pressed for a while" in d.output()
    finally:
        server.kill()


def test_inactivity_warning_on_the_year_list_in_spanish(door, ftp, tmp_path, archive):
    # The warning on the bottom row in the caller's language; a key takes it
    # away and still does its work (Down moves the selection).
    config = tmp_path / "quilt.cfg"
    config.write_text("InactivitySeconds = 30\nInactivityWarningSeconds = 29\n")
    d = door(["-C", str(config), "-ES"], port=ftp.port)
    d.wait_for(lambda d: "/" in d.row(22), row=22)
    counter = d.row(22).strip()
    d.wait_for("No pulsaste ninguna tecla en un rato", row=25)
    d.send(DOWN)
    d.wait_for(lambda d: d.row(22).strip() != counter, row=22)
    d.wait_for(lambda d: "No pulsaste" not in d.row(25), row=25)
    assert d.running()
