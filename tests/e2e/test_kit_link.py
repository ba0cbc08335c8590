"""The real door kit on real links: a socket pair (telnet), a pipe (stdio),
a pty (local console), drop files naming the link, and the program's own
command-line failures."""
import os
import select
import signal
import socket
import subprocess
import termios
import time

import pytest

from conftest import after_size_query

QUILT = os.path.abspath(os.environ.get("QUILT_BIN", "build/quilt"))
PROBE = os.path.abspath(os.path.join(os.environ.get("QUILT_BUILD_DIR", "build"), "kit_probe"))
WAIT_S = 30  # upper bound for any state awaited below
PROBE_BYTES = bytes(range(0x80, 0x100)) + b"\xff"  # what -PROBE-BYTES displays
UTF8_BYTES = b"".join(bytes([b]).decode("cp437").encode("utf-8") for b in PROBE_BYTES)


def read_to_end(sock):
    sock.settimeout(WAIT_S)
    data = b""
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            return data
        data += chunk


def run_on_socket(args, cwd=None):
    """Runs kit_probe with its end of a socket pair; returns (exit code, bytes seen)."""
    ours, theirs = socket.socketpair()
    fd = theirs.fileno()
    argv = [PROBE] + [a.replace("{fd}", str(fd)) for a in args]
    proc = subprocess.Popen(argv, pass_fds=[fd], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=cwd)
    theirs.close()
    data = read_to_end(ours)
    ours.close()
    _, err = proc.communicate(timeout=WAIT_S)
    return proc.returncode, data, err


def test_socket_link_doubles_iac():
    code, data, _ = run_on_socket(["-SOCKET", "{fd}", "-PROBE-BYTES"])
    assert code == 0
    assert after_size_query(data) == PROBE_BYTES.replace(b"\xff", b"\xff\xff")


def test_socket_link_converts_cp437_to_utf8():
    code, data, _ = run_on_socket(["-SOCKET", "{fd}", "-CP437UTF8", "-PROBE-BYTES"])
    assert code == 0
    assert after_size_query(data) == UTF8_BYTES


def test_door32_telnet_drop_file_names_the_socket(tmp_path):
    ours, theirs = socket.socketpair()
    fd = theirs.fileno()
    (tmp_path / "door32.sys").write_bytes(
        b"2\r\n%d\r\n38400\r\nBBS\r\n1\r\nAnn Lee\r\nann\r\n10\r\n60\r\n1\r\n1\r\n" % fd)
    proc = subprocess.Popen([PROBE, "-D", str(tmp_path), "-PROBE-BYTES"], pass_fds=[fd],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    theirs.close()
    data = read_to_end(ours)
    assert proc.wait(timeout=WAIT_S) == 0
    assert after_size_query(data) == PROBE_BYTES.replace(b"\xff", b"\xff\xff")


@pytest.mark.parametrize("args", [["-STDIO"], ["-D", "{dir}/DOOR32.SYS"]])
def test_stdio_link_sends_raw_bytes(tmp_path, args):
    (tmp_path / "DOOR32.SYS").write_bytes(b"0\n-1\n0\nBBS\n1\nAnn\nann\n10\n60\n1\n1\n")
    argv = [PROBE] + [a.replace("{dir}", str(tmp_path)) for a in args] + ["-PROBE-BYTES"]
    # stdin stays open: an input that ends is a caller who hung up.
    probe = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    try:
        out = probe.stdout.read()
        code = probe.wait(timeout=WAIT_S)
        err = probe.stderr.read()
    finally:
        probe.kill()
        probe.stdin.close()
    assert code == 0, err
    assert after_size_query(out) == PROBE_BYTES  # no telnet on a pipe


def test_door32_telnet_without_a_handle_is_refused(tmp_path):
    (tmp_path / "DOOR32.SYS").write_bytes(b"2\n-1\n")
    run = subprocess.run([PROBE, "-D", str(tmp_path)], input=b"", capture_output=True,
                         timeout=WAIT_S)
    assert run.returncode == 2
    assert b"handle -1" in run.stderr and b"no usable socket" in run.stderr


def test_bad_socket_handle_is_refused():
    run = subprocess.run([PROBE, "-SOCKET", "250"], input=b"", capture_output=True,
                         timeout=WAIT_S)
    assert run.returncode == 2
    assert b"handle 250" in run.stderr


@pytest.mark.parametrize("words", [["-?"], ["-STDIO", "/h"], ["-ES", "-HELP"]])
def test_help_is_titled_with_the_program_name_and_never_reaches_the_caller(words):
    run = subprocess.run([QUILT] + words, capture_output=True, timeout=WAIT_S)
    assert run.returncode == 1
    assert run.stdout == b""  # stdout is the caller's screen on a stdio link
    assert run.stderr.startswith(b"QUILT 1.0 Command Line Options\n")
    assert b"-SOCKET" in run.stderr and b"-CP437UTF8" in run.stderr
    lines = run.stderr.decode().splitlines()
    assert any(line.split()[0:1] == ["-ES,"] for line in lines)  # the door's own option
    assert any(line.split()[0:2] == ["-LOG", "<file>"] for line in lines)
    compatible = [line for line in lines if "compatibility" in line]
    assert len(compatible) == 1 and "-PERSONALITY" in compatible[0]


def test_option_without_its_value_is_named():
    run = subprocess.run([QUILT, "-N"], capture_output=True, timeout=WAIT_S)
    assert run.returncode == 1
    assert b"-N" in run.stderr and b"value" in run.stderr
    assert run.stdout == b""


def test_no_drop_file_says_what_is_missing(tmp_path):
    run = subprocess.run([QUILT], cwd=tmp_path, input=b"", capture_output=True, timeout=WAIT_S)
    assert run.returncode == 2
    assert b"no drop file" in run.stderr
    assert b"DOOR32.SYS" in run.stderr and str(tmp_path).encode() in run.stderr
    assert b"-STDIO" in run.stderr
    assert run.stdout == b""


class Console:
    """kit_probe on the slave side of a pty, as the local console."""

    def __init__(self, args, env=None):
        self.master, self.slave = os.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.proc = subprocess.Popen([PROBE, "-L"] + args, stdin=self.slave, stdout=self.slave,
                                     stderr=subprocess.PIPE, env=env)
        self.seen = b""

    def read_until(self, wanted):
        deadline = time.monotonic() + WAIT_S
        while wanted not in self.seen and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.5)
            if ready:
                self.seen += os.read(self.master, 65536)
        assert wanted in self.seen

    def close(self):
        self.proc.wait(timeout=WAIT_S)
        after = termios.tcgetattr(self.slave)
        os.close(self.master)
        os.close(self.slave)
        return after


def test_local_console_is_raw_and_restored_at_exit():
    console = Console(["-PROBE-WAIT"])
    console.read_until(b"ready")
    during = termios.tcgetattr(console.slave)
    assert during[3] & (termios.ECHO | termios.ICANON | termios.ISIG) == 0
    assert during[0] & termios.ICRNL == 0 and during[1] & termios.OPOST == 0
    os.write(console.master, b"x")
    after = console.close()
    assert console.proc.returncode == 0
    assert after == console.before


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGHUP])
def test_end_signal_restores_the_console(sig):
    console = Console(["-PROBE-WAIT"])
    console.read_until(b"ready")
    console.proc.send_signal(sig)
    after = console.close()
    assert console.proc.returncode == 3
    assert after == console.before


@pytest.mark.parametrize("lang,expected", [("C.UTF-8", UTF8_BYTES), ("C", PROBE_BYTES)])
def test_local_console_follows_a_utf8_locale(lang, expected):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    env["LC_ALL"] = lang
    console = Console(["-PROBE-BYTES", "-PROBE-WAIT"], env=env)
    console.read_until(b"ready")
    assert after_size_query(console.seen) == expected + b"ready"
    os.write(console.master, b"x")
    console.close()
    assert console.proc.returncode == 0


def test_exit_leaves_the_socket_open_for_the_bbs():
    ours, theirs = socket.socketpair()  # the BBS keeps its copy, as BBSes do
    fd = theirs.fileno()
    proc = subprocess.run([PROBE, "-SOCKET", str(fd), "-PROBE-BYTES"], pass_fds=[fd],
                          stdin=subprocess.DEVNULL, timeout=WAIT_S)
    assert proc.returncode == 0
    ours.settimeout(WAIT_S)
    theirs.settimeout(WAIT_S)
    got = b""
    while len(got) < len(PROBE_BYTES) + 2:
        got += ours.recv(65536)
    ours.sendall(b"back at the BBS")
    assert theirs.recv(64) == b"back at the BBS"  # not shut down by the door
    theirs.sendall(b"still here")
    assert ours.recv(64) == b"still here"


def test_write_to_a_gone_caller_is_carrier_lost():
    ours, theirs = socket.socketpair()
    ours.close()  # the caller hung up before the door wrote
    fd = theirs.fileno()
    proc = subprocess.run([PROBE, "-SOCKET", str(fd), "-PROBE-BYTES"], pass_fds=[fd],
                          stdin=subprocess.DEVNULL, timeout=WAIT_S)
    assert proc.returncode == 3

    read_end, write_end = os.pipe()
    os.close(read_end)
    proc = subprocess.run([PROBE, "-STDIO", "-PROBE-BYTES"], stdin=subprocess.DEVNULL,
                          stdout=write_end, timeout=WAIT_S)
    os.close(write_end)
    assert proc.returncode == 3  # EPIPE, not death by SIGPIPE


def run_stdio_probe(args, env=None):
    """kit_probe on a stdio link whose input stays open; (exit code, out, err)."""
    probe = subprocess.Popen([PROBE, "-STDIO"] + args, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    try:
        out = probe.stdout.read()  # to its end, which the probe's exit brings
        code = probe.wait(timeout=WAIT_S)
        err = probe.stderr.read()
    finally:
        probe.kill()
        probe.stdin.close()
    return code, out, err


DOOR32_EMULATION_0 = b"0\n-1\n0\nBBS\n1\nAnn\nann\n10\n60\n0\n1\n"


@pytest.mark.parametrize("args,drop,ansi,left", [
    ([], None, 1, -1),
    (["-G", "0"], None, 0, -1),
    (["-TIMELEFT", "5"], None, 1, 300),
    (["-D", "{dir}"], DOOR32_EMULATION_0, 0, 3600),
    (["-D", "{dir}", "-G"], DOOR32_EMULATION_0, 1, 3600),  # the command line wins
])
def test_queries_answer_from_the_command_line_and_drop_file(tmp_path, args, drop, ansi, left):
    if drop:
        (tmp_path / "DOOR32.SYS").write_bytes(drop)
    args = [a.replace("{dir}", str(tmp_path)) for a in args]
    code, out, err = run_stdio_probe(args + ["-PROBE-QUERIES"])
    assert code == 0, err
    seen = dict(word.split("=") for word in after_size_query(out).decode().split())
    assert int(seen["ansi"]) == ansi
    # Counted from the start of the session: a slow machine may see a second go by.
    assert int(seen["left"]) in ((left,) if left < 0 else (left, left - 1))


def test_unknown_option_gives_one_warning_and_the_door_runs(tmp_path):
    log = tmp_path / "quilt.log"
    code, out, err = run_stdio_probe(["-TIMELFT", "30", "-LOG", str(log), "-PROBE-BYTES"])
    assert code == 0
    assert after_size_query(out) == PROBE_BYTES
    lines = err.decode().splitlines()
    assert len(lines) == 1 and "-TIMELFT" in lines[0] and "warning" in lines[0], err
    logged = [line for line in log.read_text().splitlines() if "-TIMELFT" in line]
    assert len(logged) == 1 and "warning" in logged[0], log.read_text()


@pytest.mark.parametrize("link", ["socket", "pipe"])
def test_caller_who_stops_reading_is_carrier_lost(link):
    # The caller's side is never read: once the link's buffers are full no
    # byte moves, and the shortened send time-out must end the session.
    env = dict(os.environ, QUILT_SEND_TIMEOUT_MS="300")
    if link == "socket":
        ours, theirs = socket.socketpair()
        fd = theirs.fileno()
        proc = subprocess.Popen([PROBE, "-SOCKET", str(fd), "-PROBE-FLOOD"], pass_fds=[fd],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, env=env)
        theirs.close()
        keep = [ours]
    else:
        read_end, write_end = os.pipe()
        proc = subprocess.Popen([PROBE, "-STDIO", "-PROBE-FLOOD"], stdin=subprocess.PIPE,
                                stdout=write_end, env=env)
        os.close(write_end)
        keep = [read_end, proc.stdin]  # input open: not a hang-up
    try:
        assert proc.wait(timeout=WAIT_S) == 3
    finally:
        proc.kill()
        for thing in keep:
            thing.close() if hasattr(thing, "close") else os.close(thing)


@pytest.mark.parametrize("target", ["file", "directory"])
def test_fifo_drop_file_is_refused_at_once(tmp_path, target):
    fifo = tmp_path / "DOOR32.SYS"
    os.mkfifo(fifo)
    path = fifo if target == "file" else tmp_path
    run = subprocess.run([PROBE, "-D", str(path)], input=b"", capture_output=True,
                         timeout=WAIT_S)
    assert run.returncode == 2
    assert run.stdout == b""
    assert b"not a regular file" in run.stderr or b"no drop file" in run.stderr


def test_drop_file_line_is_shown_without_its_control_bytes(tmp_path):
    (tmp_path / "DOOR32.SYS").write_bytes(b"\x1b]0;owned\x07\x1b[2J\n-1\n")
    run = subprocess.run([PROBE, "-D", str(tmp_path)], input=b"", capture_output=True,
                         timeout=WAIT_S)
    assert run.returncode == 2
    assert b"?]0;owned??[2J" in run.stderr
    assert not any(b < 0x20 and b != 0x0A for b in run.stderr)


# DOOR.SYS (COM0: a stdio link) whose line 18 gives the caller 1 second.
DOORSYS_ONE_SECOND = b"COM0:\r\n38400\r\n8\r\n1\r\n" + b"x\r\n" * 13 + b"1\r\n1\r\nGR\r\n"


@pytest.mark.parametrize("words,text", [
    ([], b"Your time in this door is used up: returning you to the BBS."),
    (["-ES"], b"Se agot\xa2 tu tiempo en esta puerta: vuelves a la BBS."),
])
def test_time_up_text_follows_the_language(tmp_path, words, text):
    (tmp_path / "DOOR.SYS").write_bytes(DOORSYS_ONE_SECOND)
    # Port 1 refuses: the door waits on its notice until the time is up.
    env = dict(os.environ, QUILT_ARCHIVE_HOST="127.0.0.1", QUILT_ARCHIVE_PORT="1")
    door = subprocess.Popen([QUILT, "-D", str(tmp_path)] + words, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    try:
        out = door.stdout.read()
        code = door.wait(timeout=WAIT_S)
    finally:
        door.kill()
        door.stdin.close()
    assert code == 5, door.stderr.read()
    assert out.endswith(b"\r\n\r\n" + text + b"\r\n")
