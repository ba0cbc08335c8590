"""What the kit tells the door about the caller, as the caller meets it: a
terminal without ANSI gets one plain line, and a caller short of time sees
the minutes left in the title bar."""
import subprocess

import pytest

import conftest

NEEDS_ANSI = {
    "en": b"QUILT needs an ANSI terminal: turn ANSI graphics on in your settings and try "
          b"again.\r\n",
    "es": b"QUILT necesita una terminal ANSI: active los gr\xa0ficos ANSI en su "
          b"configuraci\xa2n y vuelva a intentarlo.\r\n",
}


def door32(path, emulation):
    """A DOOR32.SYS for a caller on stdio (comm type 0) with this emulation."""
    path.write_bytes(b"0\r\n-1\r\n38400\r\nBBS\r\n1\r\nAnn Lee\r\nann\r\n10\r\n60\r\n"
                     b"%d\r\n1\r\n" % emulation)
    return path


@pytest.mark.parametrize("how", ["-G 0", "DOOR32.SYS emulation 0", "-G 0 -ES"])
def test_a_caller_without_ansi_gets_one_plain_line_and_exit_0(ftp, tmp_path, how):
    args = {"-G 0": ["-STDIO", "-G", "0"], "-G 0 -ES": ["-STDIO", "-G", "0", "-ES"],
            "DOOR32.SYS emulation 0": ["-D", str(door32(tmp_path / "DOOR32.SYS", 0))]}[how]
    env = dict(conftest.os.environ, QUILT_ARCHIVE_HOST=conftest.HOST,
               QUILT_ARCHIVE_PORT=str(ftp.port), QUILT_LOG_FILE=str(tmp_path / "quilt.log"))
    # The caller's side of the link stays open: the door must end by itself.
    caller_keys, door_keys = conftest.os.pipe()
    try:
        run = subprocess.run([conftest.QUILT_BIN, *args], stdin=caller_keys, capture_output=True,
                             env=env, timeout=conftest.WAIT_S)
    finally:
        conftest.os.close(caller_keys)
        conftest.os.close(door_keys)
    code, out = run.returncode, run.stdout
    assert code == 0
    assert b"\x1b" not in out
    assert out == NEEDS_ANSI["es" if "-ES" in args else "en"]
    assert not ftp.seen("USER")  # the archive is not even asked
    log = (tmp_path / "quilt.log").read_text(encoding="cp437")
    assert "notice: the caller has no ANSI terminal" in log
    assert log.splitlines()[-1].endswith("session end: exit code 0 (left)")


@pytest.mark.parametrize("args, shown", [
    (["-TIMELEFT", "9"], "9 min left"),
    (["-TIMELEFT", "9", "-ES"], "quedan 9 min"),
])
def test_the_title_bar_shows_the_minutes_left(browse, args, shown):
    d = browse(args, title="A\u00f1os" if "-ES" in args else "Years")
    bar = d.row(1)
    assert bar.endswith(" %s \u2584\u2584" % shown) and len(bar) == 78, bar


def test_no_minutes_in_the_title_bar_with_time_to_spare(browse):
    d = browse(["-TIMELEFT", "11"])
    assert "min" not in d.row(1)
