"""The whole door on a telnet socket handed over by the BBS (-SOCKET n):
the caller's client keeps sending telnet commands, which must never reach
the door as keys, and a 0xFF from the door arrives doubled."""
import os
import socket
import subprocess
import threading
import time

import pyte

import conftest
from conftest import ENTER, ESC, HOST, NET_TIMEOUT_MS, POLL_S, WAIT_S, decode_cp437

IAC, DO, WILL, SB, SE = 255, 253, 251, 250, 240
NAWS = 31


class TelnetCaller:
    """A door on one end of a socket pair; this side is the caller's client,
    its screen rows high. With naws (columns, rows) the client answers the
    door's IAC DO NAWS with that window size; without, it stays silent."""

    def __init__(self, port, rows=25, naws=None):
        # The BBS keeps its own copy of the caller's socket (bbs_end) while
        # the door runs on an inherited one.
        self.sock, self.bbs_end = socket.socketpair()
        door_end = self.bbs_end
        self.screen = pyte.Screen(80, rows)
        self.naws = naws
        self.stream = pyte.Stream(self.screen)
        self.raw = bytearray()
        self.lock = threading.Lock()
        env = dict(os.environ, QUILT_ARCHIVE_HOST=HOST, QUILT_ARCHIVE_PORT=str(port),
                   QUILT_NET_TIMEOUT_MS=str(NET_TIMEOUT_MS))
        self.proc = subprocess.Popen([conftest.QUILT_BIN, "-SOCKET", str(door_end.fileno())],
                                     pass_fds=[door_end.fileno()], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.raw += chunk
                if conftest.NAWS_REQUEST in chunk and self.naws:
                    columns, rows = self.naws
                    self.send(bytes([IAC, WILL, NAWS, IAC, SB, NAWS, columns >> 8, columns & 255,
                                     rows >> 8, rows & 255, IAC, SE]))
                # IAC IAC is one data byte 0xFF on the wire.
                self.stream.feed(decode_cp437(chunk.replace(conftest.NAWS_REQUEST, b"").replace(
                    b"\xff\xff", b"\xff")))

    def send(self, data):
        self.sock.sendall(data)

    def text(self):
        with self.lock:
            return "\n".join(self.screen.display)

    def wait_for(self, what):
        deadline = time.monotonic() + WAIT_S
        while what not in self.text():
            assert time.monotonic() < deadline, "no %r on\n%s" % (what, self.text())
            time.sleep(POLL_S)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(10)
        self.sock.close()
        self.bbs_end.close()


def test_the_door_on_a_telnet_socket_ignores_negotiations(ftp):
    caller = TelnetCaller(ftp.port)
    try:
        caller.wait_for("Years")
        # Negotiations and a subnegotiation around the keys: were the "9"
        # inside the block taken as a key, Enter would open 9999, not the
        # selected 2024; IAC DO 3 must not arrive as Ctrl-C.
        caller.send(bytes([IAC, DO, 3, IAC, SB, 24, 0]) + b"9" + bytes([IAC, SE, IAC, WILL, 1])
                    + ENTER.encode())
        caller.wait_for("Art packs from 2024")
        caller.send(ESC.encode())
        caller.wait_for("Years")
        caller.send(ESC.encode())
        assert caller.proc.wait(WAIT_S) == 0
        assert ftp.wait_seen("QUIT")
        # The door did not hang up: the BBS can still talk to the caller.
        caller.bbs_end.sendall(b"back at the BBS")
        caller.wait_for("back at the BBS")
    finally:
        caller.close()


def test_the_door_asks_a_telnet_client_for_its_window_size(ftp):
    caller = TelnetCaller(ftp.port, rows=40, naws=(80, 40))
    try:
        caller.wait_for("Years")
        assert bytes(caller.raw).startswith(conftest.NAWS_REQUEST)
        caller.send(ESC.encode())
        assert caller.proc.wait(WAIT_S) == 0
    finally:
        caller.close()
