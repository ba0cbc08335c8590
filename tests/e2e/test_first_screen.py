"""The first screen, as a caller on a stdio link sees it."""
import os
import subprocess

QUILT = os.environ.get("QUILT_BIN", "build/quilt")


def test_connecting_message_then_unreachable_notice_then_cleared_screen():
    # Port 1 on loopback refuses at once: the archive is unreachable.
    env = dict(os.environ, QUILT_ARCHIVE_HOST="127.0.0.1", QUILT_ARCHIVE_PORT="1",
               QUILT_NET_TIMEOUT_MS="2000")
    door = subprocess.Popen([QUILT, "-STDIO"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            env=env)
    try:
        door.stdin.write(b"\r")  # any key ends the notice
        door.stdin.flush()
        out = door.stdout.read()
        code = door.wait(timeout=30)
    finally:
        door.kill()
    assert out.startswith(b"\x1b[0;37;40m\x1b[2J\x1b[1;1H\x1b[0;37;40mConnecting to 127.0.0.1...")
    assert b"Sorry, 127.0.0.1 can't be reached right now." in out
    assert out.endswith(b"\x1b[0;37;40m\x1b[2J\x1b[1;1H")
    assert code == 0
