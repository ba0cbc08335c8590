#!/usr/bin/python3
"""The door's peak memory after 64 capped listings: the real quilt binary on
a stdio link, scripted_ftpd serving a year list of 64 years whose listings
are each cut at the transfer cap (about 86 000 short entries apiece); a
caller opens every year in turn. Prints the door's peak RSS (VmHWM) with
the listing cache full, read from /proc before the caller leaves.

usage: bench/cache_rss.py BUILD_DIR   (a Release build: BUILD_DIR/quilt and
       BUILD_DIR/tests/support/scripted_ftpd)
"""
import os
import subprocess
import sys
import tempfile
import time

YEARS = int(os.environ.get("YEARS", "64"))
TRANSFER_CAP = 2162688
PASSWORD = "quilt@example.org"


def escape(data):
    return "".join(chr(b) if 32 <= b < 127 and b != 92 else "\\x%02x" % b for b in data)


def transfer(command, data):
    return ["expect PASV", "pasv", "expect " + command, "reply 150 here",
            "data " + escape(data), "data-close", "reply 226 done"]


def capped_listing():
    lines = []
    size = 0
    i = 0
    while size <= TRANSFER_CAP + 100:
        line = "drwxr-xr-x 1 o g 0 Jan 1 2000 p%06d\r\n" % i
        lines.append(line)
        size += len(line)
        i += 1
    return "".join(lines).encode()


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def wait_output(proc_out, buffer, needle, timeout=60):
    deadline = time.monotonic() + timeout
    while needle not in buffer[0]:
        if time.monotonic() > deadline:
            raise SystemExit("timed out waiting for %r" % needle)
        chunk = os.read(proc_out, 1 << 20)
        if not chunk:
            raise SystemExit("the door ended early")
        buffer[0] += chunk
    buffer[0] = buffer[0][buffer[0].index(needle) + len(needle):]


def main():
    build = sys.argv[1]
    years = ["%d" % (1901 + i) for i in range(YEARS)]
    listing = capped_listing()
    steps = ["reply 220 ready", "expect USER anonymous", "reply 331 pw",
             "expect PASS " + PASSWORD, "reply 230 in", "expect TYPE I", "reply 200 ok"]
    steps += transfer("LIST /pack", "".join(
        "drwxr-xr-x 1 o g 0 Jan 1 2000 %s\r\n" % y for y in years).encode())
    for y in years:
        steps += transfer("LIST /pack/" + y, listing)
    steps += ["wait-close"]
    with tempfile.NamedTemporaryFile("w", suffix=".script", delete=False) as f:
        f.write("\n".join(steps) + "\n")
        script = f.name
    server = subprocess.Popen([os.path.join(build, "tests", "support", "scripted_ftpd"), script],
                              stdout=subprocess.PIPE, text=True)
    port = int(server.stdout.readline())
    env = dict(os.environ, QUILT_ARCHIVE_HOST="127.0.0.1", QUILT_ARCHIVE_PORT=str(port),
               QUILT_NET_TIMEOUT_MS="20000")
    door = subprocess.Popen([os.path.join(build, "quilt"), "-STDIO"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, env=env)
    out = [b""]
    started = time.monotonic()
    wait_output(door.stdout.fileno(), out, b"Years")
    door.stdin.write(b"\x1b[H")
    door.stdin.flush()
    for i, y in enumerate(years):
        door.stdin.write(b"\r")
        door.stdin.flush()
        wait_output(door.stdout.fileno(), out, ("Art packs from %s" % y).encode())
        wait_output(door.stdout.fileno(), out, b"\x1b[24;79H")  # drawn: the cursor parked
        door.stdin.write(b"\x1b")
        door.stdin.flush()
        wait_output(door.stdout.fileno(), out, b"Years")
        wait_output(door.stdout.fileno(), out, b"\x1b[24;79H")
        if i + 1 < YEARS:
            door.stdin.write(b"\x1b[B")
            door.stdin.flush()
    took = time.monotonic() - started
    rss = peak_rss_kib(door.pid)
    door.stdin.write(b"\x1b")
    door.stdin.flush()
    door.wait(30)
    server.wait(30)
    os.unlink(script)
    print("%d capped listings of %d bytes: door peak RSS %.1f MB (VmHWM %d KiB), %.1f s" %
          (YEARS, len(listing), rss / 1024.0, rss, took))


if __name__ == "__main__":
    main()
