"""The first screen, as a caller on a stdio link sees it."""
import os
import select
import subprocess
import time

from conftest import WAIT_S, after_size_query

QUILT = os.environ.get("QUILT_BIN", "build/quilt")
NOTICE_END = b"Enter\x1b[0;37;40m]"  # the notice's last words: it now waits for a key


def enter_after_the_notice(door):
    """Reads the door's output up to the notice, presses Enter (keys typed
    before a notice are the door's to drop), then reads to the end."""
    out = b""
    deadline = time.monotonic() + WAIT_S
    while NOTICE_END not in out and time.monotonic() < deadline:
        ready, _, _ = select.select([door.stdout], [], [], 0.1)
        if ready:
            chunk = os.read(door.stdout.fileno(), 65536)
            if not chunk:
                break
            out += chunk
    door.stdin.write(b"\r")
    door.stdin.flush()
    return out + door.stdout.read()


def test_connecting_message_then_unreachable_notice_then_cleared_screen():
    # Port 1 on loopback refuses at once: the archive is unreachable.
    env = dict(os.environ, QUILT_ARCHIVE_HOST="127.0.0.1", QUILT_ARCHIVE_PORT="1",
               QUILT_NET_TIMEOUT_MS="2000")
    door = subprocess.Popen([QUILT, "-STDIO"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            env=env)
    try:
        out = enter_after_the_notice(door)  # any key ends the notice
        code = door.wait(timeout=30)
    finally:
        door.kill()
    assert after_size_query(out).startswith(b"\x1b[0;37;40m\x1b[2J\x1b[1;1H\x1b[0;37;40mConnecting to 127.0.0.1...")
    assert b"Sorry, 127.0.0.1 can't be reached right now." in out
    assert out.endswith(b"\x1b[0;37;40m\x1b[2J\x1b[1;1H")
    assert code == 0


def test_drop_file_directory_with_a_space_in_its_name(tmp_path):
    # BBSes pass node directories as one argument; the words stay whole.
    node = tmp_path / "node 1"
    node.mkdir()
    (node / "DOOR32.SYS").write_bytes(b"0\r\n-1\r\n38400\r\nBBS\r\n1\r\nAnn Lee\r\nann\r\n"
                                      b"10\r\n60\r\n1\r\n1\r\n")
    env = dict(os.environ, QUILT_ARCHIVE_HOST="127.0.0.1", QUILT_ARCHIVE_PORT="1")
    door = subprocess.Popen([QUILT, "-D", str(node)], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    try:
        out = enter_after_the_notice(door)
        code = door.wait(timeout=30)
    finally:
        door.kill()
    assert b"Connecting to 127.0.0.1..." in out, door.stderr.read()
    assert code == 0
