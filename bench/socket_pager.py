#!/usr/bin/python3
"""Time from a pager key (PgDn, Down) to the whole new page at the caller,
through the real door on a telnet socket link (-SOCKET n, a TCP connection
on 127.0.0.1) against a local pyftpdlib. The page ends with the key-help
row and its erase-to-end; the clock stops when that erase arrives.

usage: bench/socket_pager.py [--moves N] [QUILT_BIN ...]
Several doors (an older build first, say) are measured in the same run
against the same server, and each median is compared with the first's.
"""
import os
import random
import select
import socket
import statistics
import subprocess
import sys
import time

from one_file_archive import one_file_archive


ROWS = 400  # art rows: the pager shows 23 at a time
PGDN, PGUP, DOWN, UP = b"\x1b[6~", b"\x1b[5~", b"\x1b[B", b"\x1b[A"
PAGE_END = b"\x1b[K"  # the last bytes of a pager page, after its key help


def dense_art(rows):
    """Colourful rows: an SGR change every few cells, as dense art has."""
    rnd = random.Random(7)
    out = bytearray()
    for _ in range(rows):
        for _ in range(16):
            out += b"\x1b[%d;%d;%dm" % (rnd.choice((0, 1)), 30 + rnd.randrange(8), 40 + rnd.randrange(8))
            out += bytes(rnd.choice(b"\xb0\xb1\xb2\xdb\xdc\xdf") for _ in range(5))
        out += b"\r\n"
    return bytes(out)


class Caller:
    def __init__(self, sock):
        self.sock = sock
        self.seen = b""

    def read_until(self, marker, deadline, after=b""):
        """Reads until `after` and then `marker` have been seen in new bytes."""
        start = 0
        while True:
            at = self.seen.find(after, start) if after else 0
            if at >= 0 and self.seen.find(marker, at + len(after)) >= 0:
                self.seen = b""
                return
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("%r after %r; last bytes seen: %r" % (marker, after, self.seen[-300:]))
            ready, _, _ = select.select([self.sock], [], [], left)
            if ready:
                chunk = self.sock.recv(1 << 16)
                if not chunk:
                    raise EOFError(marker)
                self.seen += chunk

    def key(self, key, after, deadline):
        start = time.perf_counter()
        self.sock.sendall(key)
        self.read_until(PAGE_END, deadline, after)
        return time.perf_counter() - start


def run(quilt, port, moves):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    caller_sock = socket.create_connection(listener.getsockname())
    door_sock, _ = listener.accept()
    listener.close()
    env = dict(os.environ, QUILT_ARCHIVE_HOST="127.0.0.1", QUILT_ARCHIVE_PORT=str(port))
    proc = subprocess.Popen([quilt, "-SOCKET", str(door_sock.fileno())], pass_fds=[door_sock.fileno()],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, env=env)
    door_sock.close()
    caller = Caller(caller_sock)
    try:
        deadline = time.monotonic() + 30
        for _ in range(3):  # years, packs, files: one entry each
            caller.read_until(b"1/1", deadline)
            caller_sock.sendall(b"\r")
        caller.read_until(PAGE_END, deadline, b" of ")
        times = {"PgDn/PgUp": [], "Down/Up": []}
        for i in range(moves):
            deadline = time.monotonic() + 30
            page = PGDN if (i // 8) % 2 == 0 else PGUP  # 8 pages down, 8 up: never at an end
            times["PgDn/PgUp"].append(caller.key(page, b" of ", deadline))
            line = DOWN if i % 2 == 0 else UP
            times["Down/Up"].append(caller.key(line, b" of ", deadline))
        return times
    finally:
        proc.kill()
        proc.wait()
        caller_sock.close()


def main():
    args = sys.argv[1:]
    moves = 200
    if args[:1] == ["--moves"]:
        moves = int(args[1])
        args = args[2:]
    doors = args or ["build-release/quilt"]
    with one_file_archive("TALL.ANS", dense_art(ROWS)) as port:
        first = {}
        for quilt in doors:
            times = run(quilt, port, moves)
            print("door %s on a TCP socket link (127.0.0.1), %d moves of each kind" % (quilt, moves))
            for kind, samples in times.items():
                ms = sorted(t * 1e3 for t in samples)
                median = statistics.median(ms)
                first.setdefault(kind, median)
                print("  %-10s key -> whole page at the caller: median %.2f ms (min %.2f, p90 %.2f,"
                      " max %.2f); %.3f x the first door's median"
                      % (kind, median, ms[0], ms[int(len(ms) * 0.9)], ms[-1], median / first[kind]))

if __name__ == "__main__":
    main()
