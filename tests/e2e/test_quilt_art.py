"""quilt-art on local files: its exit codes, the dump of the cell grid, and
the rendered rows as a terminal shows them."""
import os
import subprocess

import pyte

BUILD = os.environ.get("QUILT_BUILD_DIR", "build")
QUILT_ART = os.path.join(BUILD, "quilt-art")


def run(*args):
    return subprocess.run([QUILT_ART, *args], capture_output=True, timeout=30)


def sauce_record(width, tflags=0):
    record = bytearray(128)
    record[0:7] = b"SAUCE00"
    record[94] = 1
    record[96:98] = width.to_bytes(2, "little")
    record[105] = tflags
    return bytes(record)


ART = b"\x1b[1;33;44mAB\x1b[0m\r\n\x1b[31mC\xdb\x1b[3C\x1b[5mD"


def test_usage_exits_2():
    for args in [(), ("dump",), ("show", "x"), ("dump", "a", "b")]:
        result = run(*args)
        assert result.returncode == 2, args
        assert b"usage" in result.stderr


def test_missing_file_exits_1(tmp_path):
    result = run("dump", str(tmp_path / "nope.ans"))
    assert result.returncode == 1
    assert result.stdout == b""
    assert len(result.stderr.splitlines()) == 1
    assert b"nope.ans" in result.stderr


def test_dump_of_small_art(tmp_path):
    path = tmp_path / "small.ans"
    path.write_bytes(ART + b"\x1a" + sauce_record(100))
    result = run("dump", str(path))
    assert result.returncode == 0
    lines = result.stdout.decode("ascii").split("\n")
    assert lines[-1] == ""  # every line ends with a newline
    assert lines[0] == "100 %d 100 2 0" % len(ART)
    blank = "0720"
    assert lines[1] == "4b41" + "4b42" + blank * 98
    assert lines[2] == "0143" + "01db" + blank * 3 + "8144" + blank * 94
    assert len(lines) == 4


def test_dump_tells_ice_colours(tmp_path):
    # The SAUCE flag is where it starts; the content's switches win.
    cases = [
        (ART + sauce_record(80, tflags=1), "80 %d 80 2 1" % len(ART)),
        (ART + b"\x1b[?33h", "0 %d 80 2 1" % (len(ART) + 6)),
        (ART + b"\x1b[?33l" + sauce_record(80, tflags=1), "80 %d 80 2 0" % (len(ART) + 6)),
    ]
    path = tmp_path / "ice.ans"
    for data, first_line in cases:
        path.write_bytes(data)
        result = run("dump", str(path))
        assert result.returncode == 0
        assert result.stdout.decode("ascii").split("\n")[0] == first_line


def test_render_shows_the_art(tmp_path):
    path = tmp_path / "small.ans"
    path.write_bytes(ART)
    result = run("render", str(path))
    assert result.returncode == 0
    assert result.stdout.count(b"\x1b[0m\r\n") == 2
    screen = pyte.Screen(80, 25)
    stream = pyte.Stream(screen)
    stream.feed(result.stdout.decode("cp437"))
    assert screen.display[0] == "AB" + " " * 78
    assert screen.display[1].startswith("C\u2588   D ")
    a = screen.buffer[0][0]
    assert (a.fg, a.bg, a.bold) == ("brown", "blue", True)
    c = screen.buffer[1][0]
    assert (c.fg, c.bg, c.bold) == ("red", "black", False)
    # pyte keeps no blink: the sequence itself shows it
    assert b"\x1b[0;5;31;40mD" in result.stdout
