"""scripts/demo as a new user meets it: run in a detached tmux session of
80x25, looked at with capture-pane, driven with send-keys. Runs only where
tmux is installed; uses a tmux server of its own."""
import os
import shutil
import subprocess
import time

import pytest

from conftest import QUILT_BIN, SOURCE_DIR, WAIT_S, POLL_S

pytestmark = pytest.mark.skipif(shutil.which("tmux") is None, reason="tmux is not installed")


class Tmux:
    def __init__(self):
        self.socket = "quilt-demo-check-%d" % os.getpid()

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, *args], check=check,
                              capture_output=True, text=True)

    def screen(self):
        return self.run("capture-pane", "-p", "-t", "demo", check=False).stdout

    def wait_for(self, text, timeout=WAIT_S * 4):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.screen():
                return
            time.sleep(POLL_S * 5)
        raise AssertionError("demo never showed %r\n%s" % (text, self.screen()))

    def keys(self, *keys):
        self.run("send-keys", "-t", "demo", *keys)


@pytest.fixture
def tmux():
    t = Tmux()
    yield t
    t.run("kill-server", check=False)


def test_demo_shows_the_archive_and_its_art(tmux):
    demo = os.path.join(SOURCE_DIR, "scripts", "demo")
    command = "env QUILT_BIN=%s %s; echo demo-ended-$?; sleep 600" % (QUILT_BIN, demo)
    tmux.run("new-session", "-d", "-s", "demo", "-x", "80", "-y", "25", command)
    tmux.wait_for("Years")
    tmux.wait_for("127.0.0.1 Art Archive")
    tmux.keys("Enter")                      # 2024, where the list opens
    tmux.wait_for("Art packs from 2024")
    tmux.keys("Enter")                      # quilt-welcome, the first pack
    tmux.wait_for("Files in quilt-welcome")
    tmux.keys("m")                          # jump to MOON.ANS
    tmux.wait_for("5/7")
    tmux.keys("Enter")
    tmux.wait_for("moonrise")
    tmux.wait_for("See it on the web: https://127.0.0.1/pack/quilt-welcome/raw/MOON.ANS")
    tmux.keys("Enter")
    tmux.wait_for("Files in quilt-welcome")
    for title in ("Art packs from 2024", "Years"):
        tmux.keys("Escape")
        tmux.wait_for(title)
    tmux.keys("Escape")
    tmux.wait_for("demo-ended-0")
