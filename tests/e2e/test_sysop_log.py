"""What the sysop gets: the log file, the archive's failures on stderr when
there is no log, and the config file (given with -C, or quilt.cfg beside the
program)."""
import os
import re

import conftest
from conftest import ENTER, HOST, go_to_files, file_names

LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node (\d+): (.*)$")


def log_texts(path):
    """The texts of the log's lines; every line must have the date and node."""
    with open(path, encoding="cp437") as f:
        lines = f.read().splitlines()
    texts = []
    for line in lines:
        match = LINE.match(line)
        assert match, "not a log line: %r" % line
        texts.append(match.group(2))
    return texts


def test_log_of_a_session_that_shows_a_file_loses_the_archive_and_hangs_up(
        door, archive, ftp, tmp_path):
    log = tmp_path / "quilt.log"
    d = door(port=ftp.port, env={"QUILT_LOG_FILE": str(log)})
    d.wait_list("Years")
    go_to_files(d, archive, "2024", "quilt-welcome")
    names = file_names(archive, "2024", "quilt-welcome")
    d.pick(names, "MOON.ANS")
    d.wait_for("moonrise")
    d.send(ENTER)
    d.wait_list("Files in quilt-welcome")
    ftp.stop()
    d.pick(names, "SPECTRUM.ANS")
    d.wait_for("The connection to 127.0.0.1 was lost.", row=7)
    d.hang_up()
    assert d.wait_exit() == 3
    texts = log_texts(log)
    moon = "/pack/2024/quilt-welcome/raw/MOON.ANS"
    spectrum = "/pack/2024/quilt-welcome/raw/SPECTRUM.ANS"
    assert texts[0] == ("session start: user Caller, node 0, link stdio, time left no limit, "
                        "charset CP437, language English")
    shown = [t for t in texts if t.startswith("file shown: ")]
    assert len(shown) == 1
    size = [f["size"] for f in archive["files"]["2024/quilt-welcome"] if f["name"] == "MOON.ANS"]
    assert re.fullmatch(r"file shown: %s, %d bytes, \d+ ms to the first screen" % (moon, size[0]),
                        shown[0]), shown
    # The reconnect after the failed transfer finds nobody listening.
    failure = "archive 127.0.0.1:%d: connect: Connection refused" % ftp.port
    assert failure in texts
    notice = "notice: connection lost: %s not fetched" % spectrum
    assert texts.index(shown[0]) < texts.index(failure) < texts.index(notice)
    assert texts[-1] == "session end: exit code 3 (carrier lost)"
    assert b"archive 127.0.0.1" not in d.stderr  # the log has them


def test_a_link_gone_before_the_first_key_still_logs_the_start_first(tmp_path):
    # The BBS closed the link before the door began: the reader ends the
    # session at once, and the log still tells the session from its start.
    import subprocess
    log = tmp_path / "quilt.log"
    for _ in range(5):
        log.unlink(missing_ok=True)
        run = subprocess.run([conftest.QUILT_BIN, "-STDIO", "-G", "0", "-LOG", str(log)],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        texts = log_texts(log)
        assert texts[0].startswith("session start: user Caller"), texts
        assert texts[-1].startswith("session end: exit code %d" % run.returncode), texts


def test_without_a_log_the_archive_failures_go_to_stderr(door):
    d = door(port=1)
    d.wait_for("can't be reached right now.", row=3)
    d.send(ENTER)
    assert d.wait_exit() == 0
    said = d.stderr.decode("cp437").splitlines()
    assert said == ["archive 127.0.0.1:1: connect: Connection refused"]


def test_a_log_that_cannot_be_opened_costs_one_line_and_the_door_goes_on(browse_with_env, tmp_path):
    path = tmp_path / "no-such-folder" / "quilt.log"
    d = browse_with_env({"QUILT_LOG_FILE": str(path)})
    said = [line for line in d.stderr.decode("cp437").splitlines() if "log" in line]
    assert said == ["QUILT 1.0: log %s: cannot open: No such file or directory; the door goes "
                    "on without a log" % path]
    assert not path.exists()


def write_config(path, lines):
    path.write_text("\r\n".join(lines) + "\r\n", encoding="ascii")
    return path


def test_config_file_given_with_C(door, ftp, tmp_path):
    log = tmp_path / "door.log"
    config = write_config(tmp_path / "node1.cfg", [
        "; the archive of this BBS",
        "ArchiveHost = %s" % HOST,
        "ArchivePort = %d" % ftp.port,
        "language = Spanish",
        "LogFile = %s" % log,
        "Colour = blue",
    ])
    d = door(["-C", str(config)], port=ftp.port,
             env={"QUILT_ARCHIVE_HOST": None, "QUILT_ARCHIVE_PORT": None})
    d.wait_list("A\u00f1os")
    assert "Archivo de arte 127.0.0.1" in d.row(1)
    warning = "%s line 6: unknown key \"Colour\"; ignored" % config
    assert "QUILT 1.0: " + warning in d.stderr.decode("cp437").splitlines()
    d.hang_up()
    assert d.wait_exit() == 3
    texts = log_texts(log)
    assert texts[0] == "settings: " + warning  # written before the log was open, kept
    assert texts[1].endswith(", language Spanish")


def test_quilt_cfg_beside_the_program(door, ftp, tmp_path, monkeypatch):
    program = tmp_path / "quilt"
    os.symlink(conftest.QUILT_BIN, program)
    write_config(tmp_path / "quilt.cfg", ["ArchivePort = %d" % ftp.port])
    monkeypatch.setattr(conftest, "QUILT_BIN", str(program))
    d = door(port=ftp.port, env={"QUILT_ARCHIVE_PORT": None})
    d.wait_list("Years")


def test_LOG_on_the_command_line_wins_over_the_settings(door, ftp, tmp_path):
    given, set_elsewhere = tmp_path / "given.log", tmp_path / "elsewhere.log"
    d = door(["-LOG", str(given)], port=ftp.port, env={"QUILT_LOG_FILE": str(set_elsewhere)})
    d.wait_list("Years")
    d.hang_up()
    assert d.wait_exit() == 3
    texts = log_texts(given)
    assert texts[0].startswith("session start: user Caller, node 0, link stdio")
    assert texts[-1] == "session end: exit code 3 (carrier lost)"
    assert not set_elsewhere.exists()
