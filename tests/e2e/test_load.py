"""Eight callers at once (scripts/load makes 64): every door walks to an
art file, pages it and leaves with exit code 0."""
import os
import subprocess
import sys

from conftest import QUILT_BIN, SOURCE_DIR


def test_eight_doors_at_once():
    run = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "scripts", "load"), "-n", "8",
                          "--bin", QUILT_BIN], capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stdout + run.stderr
    assert "8 exited 0 with the expected screens" in run.stdout
