"""Carrier loss at a random moment: the door on a stdio link against the
scripted server, walked to one of four places (a slow listing transfer, a
slow download, the pager, a notice), then its link cut (stdin and stdout
closed) after a random delay. One run gives the exit status, the time from
the cut to the exit, the CPU time used, and what was left behind.
Used by scripts/carrier-loss (many runs) and test_carrier_loss.py (a few).
"""
import os
import random
import select
import threading
import time

from conftest import ENTER, Door, decode_cp437
from scripted import RAW, YEAR, ScriptedServer, dir_line, escape, file_line, login, transfer_ok

KINDS = ["listing", "download", "pager", "notice"]
SLOW_CHUNKS = 20      # a slow transfer: its data in this many pieces
SLOW_PAUSE_MS = 60    # with this pause between them (about 1.2 s in all)
TALL_ART = b"".join(b"\x1b[1;3%dmrow %03d\r\n" % (i % 7 + 1, i) for i in range(60))
NET_TIMEOUT_MS = 3000


def slow_transfer(command, data):
    steps = ["expect PASV", "pasv", "expect " + command, "reply 150 slowly"]
    size = max(1, len(data) // SLOW_CHUNKS + 1)
    for i in range(0, len(data), size):
        steps += ["data " + escape(data[i:i + size]), "pause %d" % SLOW_PAUSE_MS]
    return steps + ["data-close", "reply 226 done", "wait-close"]


def script_for(kind):
    years = dir_line(YEAR).encode()
    packs = dir_line("p").encode()
    files = file_line("A.ANS", len(TALL_ART)).encode()
    steps = ["reply 220 ready"] + login()
    if kind == "listing":
        return "\n".join(steps + slow_transfer("LIST /pack", years * 40)) + "\n"
    if kind == "notice":
        # Both tries of the top listing refused: the "can't be reached" notice.
        refused = ["expect PASV", "reply 502 no"]
        return "\n".join(steps + refused + ["wait-close", "accept", "reply 220 ready"] +
                         login() + refused + ["wait-close"]) + "\n"
    steps += transfer_ok("LIST /pack", years) + transfer_ok("LIST /pack/" + YEAR, packs)
    steps += transfer_ok("LIST " + RAW, files)
    if kind == "download":
        steps += slow_transfer("RETR " + RAW + "A.ANS", TALL_ART)
    else:
        steps += transfer_ok("RETR " + RAW + "A.ANS", TALL_ART) + ["wait-close"]
    return "\n".join(steps) + "\n"


class CuttableDoor(Door):
    """A Door whose reader can be stopped, so that its stdout can be closed
    while the process runs."""

    def __init__(self, *args, **kwargs):
        self._stop_reading = threading.Event()
        super().__init__(*args, **kwargs)

    def _read_out(self):
        fd = self.proc.stdout.fileno()
        while not self._stop_reading.is_set():
            ready, _, _ = select.select([fd], [], [], 0.01)
            if not ready:
                continue
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            with self.lock:
                self.raw += chunk
                self.stream.feed(decode_cp437(chunk))
        self.eof.set()

    def cut(self):
        """The caller's link goes: stdin and stdout closed."""
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        self._stop_reading.set()
        self._readers[0].join(5)
        self.proc.stdout.close()


def socket_inodes(pid):
    inodes = set()
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
    except OSError:
        pass
    return inodes


def live_socket_inodes():
    """Inodes of every TCP socket of the host that a process still holds."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for line in f:
                    fields = line.split()
                    if len(fields) > 9 and fields[9] != "0":
                        inodes.add(fields[9])
        except OSError:
            pass
    return inodes


def children_of(pid):
    kids = set()
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                kids.update(int(k) for k in f.read().split())
    except OSError:
        pass
    return kids


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


def run_once(kind, rng, tmp_path, max_wait_s=10.0):
    """One run; returns a dict: kind, delay_s, code, exit_s, cpu_s, left (a
    list of what stayed behind)."""
    server = ScriptedServer(script_for(kind), tmp_path)
    d = CuttableDoor(port=server.port, env={"QUILT_NET_TIMEOUT_MS": str(NET_TIMEOUT_MS)})
    try:
        if kind == "listing":
            delay = rng.uniform(0.0, SLOW_CHUNKS * SLOW_PAUSE_MS / 1000.0)
        else:
            if kind == "notice":
                d.wait_for("can't be reached", row=3)
            else:
                d.wait_list("Years")
            if kind in ("download", "pager"):
                d.send(ENTER)
                d.wait_list("Art packs from " + YEAR)
                d.send(ENTER)
                d.wait_list("Files in p")
                d.send(ENTER)
                if kind == "pager":
                    d.wait_for("of 60", row=25)
            delay = rng.uniform(0.0, 1.0)
        time.sleep(delay)
        pid = d.proc.pid
        sockets = socket_inodes(pid)
        kids = children_of(pid)
        if kind == "pager":
            d.send("\x1b[B" * rng.randint(0, 5))  # keys on their way as the line drops
        d.cut()
        cut_at = time.monotonic()
        status = None
        while time.monotonic() - cut_at < max_wait_s:
            waited, status, usage = os.wait4(pid, os.WNOHANG)
            if waited == pid:
                break
            time.sleep(0.001)
        exit_s = time.monotonic() - cut_at
        if status is None or waited != pid:
            d.proc.kill()
            return {"kind": kind, "delay_s": delay, "code": None, "exit_s": exit_s,
                    "cpu_s": None, "left": ["still running after %.0f s" % max_wait_s]}
        d.proc.returncode = os.waitstatus_to_exitcode(status)
        left = ["child %d" % k for k in kids if alive(k)]
        left += ["socket %s" % s for s in sockets & live_socket_inodes()]
        return {"kind": kind, "delay_s": delay, "code": d.proc.returncode, "exit_s": exit_s,
                "cpu_s": usage.ru_utime + usage.ru_stime, "left": left}
    finally:
        d.close()
        server.kill()


def summary(runs):
    """Lines describing the runs: counts, and the time-to-exit distribution."""
    times = sorted(r["exit_s"] for r in runs)
    cpu = sorted(r["cpu_s"] for r in runs if r["cpu_s"] is not None)

    def pct(values, p):
        return values[min(len(values) - 1, int(p / 100.0 * len(values)))]

    lines = ["runs: %d (%s)" % (len(runs), ", ".join(
        "%s %d" % (k, sum(r["kind"] == k for r in runs)) for k in KINDS))]
    lines.append("exit code 3: %d of %d; anything left behind: %d" % (
        sum(r["code"] == 3 for r in runs), len(runs), sum(bool(r["left"]) for r in runs)))
    lines.append("time from cut to exit: min %.3f  p50 %.3f  p90 %.3f  p99 %.3f  max %.3f s" % (
        times[0], pct(times, 50), pct(times, 90), pct(times, 99), times[-1]))
    if cpu:
        lines.append("CPU time per process (user+sys): p50 %.3f  max %.3f s" % (
            pct(cpu, 50), cpu[-1]))
    return lines
