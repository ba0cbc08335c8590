#!/usr/bin/python3
"""Time from Enter on a 2 MiB art file to its first pager screen fully
written, through the real door on a stdio link against a local pyftpdlib,
compared with curl fetching the same file from the same server in the same
run. Also reports the door's peak RSS while it shows the file.

usage: bench/enter_to_art.py [QUILT_BIN] [RUNS]
"""
import os
import random
import select
import statistics
import subprocess
import sys
import time

from one_file_archive import one_file_archive


SIZE = 2097152  # the largest file the door downloads for viewing


def dense_art(size):
    """Colourful rows: an SGR change every few cells, as dense art has."""
    rnd = random.Random(7)
    out = bytearray()
    while len(out) < size:
        row = bytearray()
        for _ in range(16):
            row += b"\x1b[%d;%d;%dm" % (rnd.choice((0, 1)), 30 + rnd.randrange(8), 40 + rnd.randrange(8))
            row += bytes(rnd.choice(b"\xb0\xb1\xb2\xdb\xdc\xdf") for _ in range(5))
        out += row + b"\r\n"
    return bytes(out[:size - 2]) + b"\r\n"


def read_until(proc, marker, deadline):
    seen = b""
    while marker not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError(marker)
        ready, _, _ = select.select([proc.stdout], [], [], left)
        if ready:
            chunk = os.read(proc.stdout.fileno(), 1 << 16)
            if not chunk:
                raise EOFError(marker)
            seen = seen[-256:] + chunk
    return seen


def peak_rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def door_run(quilt, port):
    env = dict(os.environ, QUILT_ARCHIVE_HOST="127.0.0.1", QUILT_ARCHIVE_PORT=str(port))
    proc = subprocess.Popen([quilt, "-STDIO"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    try:
        deadline = time.monotonic() + 20
        read_until(proc, b"1/1", deadline)  # years
        proc.stdin.write(b"\r"); proc.stdin.flush()
        read_until(proc, b"1/1", deadline)  # packs
        proc.stdin.write(b"\r"); proc.stdin.flush()
        read_until(proc, b"1/1", deadline)  # files
        start = time.monotonic()
        proc.stdin.write(b"\r"); proc.stdin.flush()
        read_until(proc, b" of ", deadline)  # the pager footer is the last thing drawn
        read_until_quiet(proc)
        elapsed = time.monotonic() - start
        rss = peak_rss_kb(proc.pid)
        return elapsed, rss
    finally:
        proc.kill()
        proc.wait()


def read_until_quiet(proc):
    """The footer is followed by a colour reset and an erase; take them too."""
    ready, _, _ = select.select([proc.stdout], [], [], 0.002)
    if ready:
        os.read(proc.stdout.fileno(), 1 << 16)


def curl_run(port):
    start = time.monotonic()
    subprocess.run(["curl", "-s", "-o", "/dev/null", "--ftp-pasv", "--disable-epsv",
                    "ftp://127.0.0.1:%d/pack/2000/big/raw/DENSE.ANS" % port], check=True)
    return time.monotonic() - start


def main():
    quilt = sys.argv[1] if len(sys.argv) > 1 else "build-release/quilt"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    with one_file_archive("DENSE.ANS", dense_art(SIZE)) as port:
        door, curl, rss = [], [], []
        for _ in range(runs):
            t, r = door_run(quilt, port)
            door.append(t); rss.append(r)
            curl.append(curl_run(port))
    d, c = statistics.median(door), statistics.median(curl)
    print("runs: %d each, alternating; file %d bytes" % (runs, SIZE))
    print("door: Enter -> first pager screen written: median %.1f ms (min %.1f, max %.1f)"
          % (d * 1e3, min(door) * 1e3, max(door) * 1e3))
    print("curl: fetch of the same file:              median %.1f ms (min %.1f, max %.1f)"
          % (c * 1e3, min(curl) * 1e3, max(curl) * 1e3))
    print("ratio door/curl: %.2f" % (d / c))
    print("door peak RSS while showing it: median %d KiB, max %d KiB"
          % (statistics.median(rss), max(rss)))

if __name__ == "__main__":
    main()
