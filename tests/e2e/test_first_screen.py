"""The first screen, as a caller on a stdio link sees it."""
import os
import subprocess

QUILT = os.environ.get("QUILT_BIN", "build/quilt")


def test_connecting_message_then_cleared_screen():
    env = dict(os.environ, QUILT_ARCHIVE_HOST="127.0.0.1", QUILT_ARCHIVE_PORT="1",
               QUILT_NET_TIMEOUT_MS="2000")
    run = subprocess.run([QUILT, "-STDIO"], input=b"", capture_output=True, env=env, timeout=30)
    assert run.stdout.startswith(b"\x1b[0;37;40m\x1b[2J\x1b[1;1H")
    assert b"Connecting to 127.0.0.1..." in run.stdout
