"""The 32-bit Windows build under Wine: quilt.exe on a stdio link walks the
road of one request against the sample archive, notices a caller who hangs
up, and reports a start-up error on stderr. Run by scripts/test-win32,
which names its fresh build in QUILT_WIN32_DIR; skipped otherwise, so an
old cross build lying around never stands in for the current sources."""
import os
import shutil
import stat
import subprocess

import pytest

import conftest
from conftest import ENTER, ESC, file_names, go_to_files

WIN32_DIR = os.environ.get("QUILT_WIN32_DIR", "")
QUILT_EXE = os.path.join(WIN32_DIR, "quilt.exe")
WINE = shutil.which("wine")
# Wine in the cross build's own prefix, quiet, and without a display: a
# message box then returns at once instead of waiting for a click.
WINE_ENV = {"WINEPREFIX": os.environ.get("WINEPREFIX", os.path.join(WIN32_DIR, "wineprefix")),
            "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=", "DISPLAY": ""}
EXIT_CARRIER_LOST, EXIT_INIT_FAILED = 3, 2

pytestmark = pytest.mark.skipif(not (WINE and WIN32_DIR and os.path.exists(QUILT_EXE)),
                                reason="run by scripts/test-win32 (QUILT_WIN32_DIR, wine)")


@pytest.fixture
def wine_door(tmp_path, monkeypatch, ftp, door):
    """The rig's door factory, running quilt.exe through a wine wrapper."""
    wrapper = tmp_path / "quilt-wine"
    wrapper.write_text('#!/bin/sh\nexec "%s" "%s" "$@"\n' % (WINE, QUILT_EXE))
    wrapper.chmod(wrapper.stat().st_mode | stat.S_IXUSR)
    monkeypatch.setattr(conftest, "QUILT_BIN", str(wrapper))

    def start():
        d = door((), ftp.port, env=WINE_ENV)
        d.wait_list("Years")
        return d
    return start


def test_road_of_one_request_under_wine(wine_door, archive, ftp):
    d = wine_door()
    go_to_files(d, archive, "2024", "quilt-welcome")
    names = file_names(archive, "2024", "quilt-welcome")
    d.pick(names, "MOON.ANS")
    d.wait_for("See it on the web: https://127.0.0.1/pack/quilt-welcome/raw/MOON.ANS")
    assert ftp.args_of("RETR") == ["/pack/2024/quilt-welcome/raw/MOON.ANS"]
    assert "moonrise" in d.row(20)  # the art's own text, on its last row
    d.send(ENTER)
    d.wait_list("Files in quilt-welcome")
    d.send(ESC)
    d.wait_list("Art packs from 2024")
    d.send(ESC)
    d.wait_list("Years")
    d.send(ESC)
    assert d.wait_exit() == 0
    assert d.text().strip() == ""  # the screen is cleared on the way out
    assert ftp.wait_seen("QUIT")


def test_caller_hanging_up_is_carrier_lost(wine_door):
    d = wine_door()
    d.hang_up()  # ReadFile on the pipe sees it broken
    assert d.wait_exit() == EXIT_CARRIER_LOST


def test_no_drop_file_is_a_start_up_error_on_stderr(tmp_path):
    run = subprocess.run([WINE, QUILT_EXE], cwd=str(tmp_path), capture_output=True,
                         env=dict(os.environ, **WINE_ENV), timeout=conftest.WAIT_S)
    assert run.returncode == EXIT_INIT_FAILED
    assert b"QUILT 1.0: cannot start the session: no drop file" in run.stderr


def test_quilt_cfg_beside_quilt_exe_and_its_log(tmp_path, monkeypatch, ftp, door):
    folder = tmp_path / "door folder"
    folder.mkdir()
    shutil.copy(QUILT_EXE, folder / "quilt.exe")
    log = tmp_path / "quilt.log"
    (folder / "quilt.cfg").write_bytes(b"ArchivePort = %d\r\nLogFile = %s\r\n"
                                       % (ftp.port, str(log).encode()))
    wrapper = tmp_path / "quilt-wine"
    wrapper.write_text('#!/bin/sh\nexec "%s" "%s" "$@"\n' % (WINE, folder / "quilt.exe"))
    wrapper.chmod(wrapper.stat().st_mode | stat.S_IXUSR)
    monkeypatch.setattr(conftest, "QUILT_BIN", str(wrapper))
    d = door((), ftp.port, env=dict(WINE_ENV, QUILT_ARCHIVE_PORT=None))
    d.wait_list("Years")
    d.send(ESC)
    assert d.wait_exit() == 0
    lines = log.read_text(encoding="cp437").splitlines()
    assert "session start: user Caller" in lines[0]
    assert lines[-1].endswith("session end: exit code 0 (left)")
