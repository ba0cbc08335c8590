"""A hostile archive through the real door and the scripted server: escape
sequences in a listing's date fields, replies and transfers that trickle or
never end, a NUL line, a listing cut at the cap inside a name, names too
long for a row or a command; and a caller who presses Esc while the door
waits. For each: what the caller's screen shows, and that the door answers
within its bound.
"""
import time

import pytest

from conftest import ENTER, ESC, END, HOME
from scripted import (ART, ART_NAME, PACK, RAW, YEAR, ScriptedServer, dir_line, escape,
                      file_line, login, transfer_ok)

NET_TIMEOUT_MS = 500  # the door's time-out for these runs
BOUND_S = 4.0         # two tries of a step bounded by about one time-out each, and slack
CANCEL_BOUND_S = 0.5  # Esc ends a wait this fast
HOST = "127.0.0.1"
UNREACHABLE = "Sorry, %s can't be reached right now." % HOST
LOST = "The connection to %s was lost." % HOST
YEARS, PACKS, FILES = "Years", "Art packs from %s" % YEAR, "Files in %s" % PACK
TRANSFER_CAP = 2162688  # receiving stops once more than this arrived

TOP = ("LIST /pack", dir_line(YEAR).encode())
YEAR_LIST = ("LIST /pack/" + YEAR, dir_line(PACK).encode())


def pack_list(lines):
    return ("LIST " + RAW, "".join(lines).encode("latin-1"))


def trickle(data, every_ms=100):
    """Control bytes one at a time, far slower than any bound allows."""
    steps = []
    for b in data:
        steps += ["send " + escape(bytes([b])), "pause %d" % every_ms]
    return steps


def data_trickle(count=15, every_ms=100):
    return sum((["data x", "pause %d" % every_ms] for _ in range(count)), [])


def start(door, tmp_path, steps):
    server = ScriptedServer("\n".join(steps) + "\n", tmp_path)
    d = door(port=server.port, env={"QUILT_NET_TIMEOUT_MS": str(NET_TIMEOUT_MS)})
    return server, d


def walk_to_files(d):
    d.wait_list(YEARS)
    d.send(ENTER)
    d.wait_list(PACKS)
    d.send(ENTER)
    d.wait_list(FILES)


def reported(d, server, *words, timeout=5.0):
    """The door's stderr (no log file here) has, or soon has, a failure line
    naming the archive and holding each of words. Stderr is read by a thread
    of its own, so the line may come a little after the screen shows why."""
    prefix = "archive %s:%d: " % (HOST, server.port)
    deadline = time.monotonic() + timeout
    while True:
        lines = [l for l in d.stderr.decode("latin-1").splitlines() if l.startswith(prefix)]
        if any(all(w in l for w in words) for l in lines) or time.monotonic() > deadline:
            break
        time.sleep(0.02)
    assert any(all(w in l for w in words) for l in lines), lines


def timed(d, what, row, started, bound=BOUND_S):
    d.wait_for(what, row=row, timeout=bound + 2)
    took = time.monotonic() - started
    assert took < bound, "%r after %.2f s" % (what, took)
    print("%r after %.3f s" % (what, took))
    return took


def leave(d, escapes):
    d.send(ESC * escapes)
    assert d.wait_exit(timeout=10) == 0


# ------------------------------------------------------------ escape bytes --

HOSTILE_DATES = {
    "OSC window title": (b"\x1b]0;PWNED\x07", "?]0;PWNED?"),
    "ESC c reset": (b"\x1bc", "?c"),
    "ESC[2J clear": (b"\x1b[2J", "?[2J"),
    "ESC[6n cursor report": (b"\x1b[6n", "?[6n"),
    "BEL": (b"\x07\x07", "??"),
}


@pytest.mark.parametrize("case", list(HOSTILE_DATES))
def test_escape_bytes_in_a_date_reach_the_screen_as_question_marks(door, tmp_path, case):
    hostile, shown = HOSTILE_DATES[case]
    line = b"-rw-r--r-- 1 ftp ftp %d " % len(ART) + hostile + b" 01 2000 " + ART_NAME.encode()
    steps = ["reply 220 ready"] + login()
    for command, data in (TOP, YEAR_LIST, ("LIST " + RAW, line + b"\r\n")):
        steps += transfer_ok(command, data)
    steps += transfer_ok("RETR " + RAW + ART_NAME, ART) + ["wait-close"]
    server, d = start(door, tmp_path, steps)
    try:
        walk_to_files(d)
        row = d.wait_for(ART_NAME, row=5)
        assert shown in row, row
        list_bytes = d.output()
        assert hostile + b" 01" not in list_bytes  # the date as the server sent it
        assert d.screen.title == ""  # the window title was never set
        # The pack still opens: no answer to a cursor report came back as Esc.
        d.send(ENTER)
        d.wait_for("HELLO ART")
        d.send(ENTER)
        d.wait_list(FILES)
        leave(d, 3)
    finally:
        server.kill()


# ----------------------------------------------------- trickles and floods --

def at_start(fault_steps):
    """The fault in the first connect; the door ends after its notice."""
    return fault_steps + ["wait-close"]


def login_then(fault_steps, place):
    """A good login and the listings before place, then the fault (on each
    of the two tries: the door reconnects once)."""
    steps = ["reply 220 ready"] + login()
    before = {"year": [TOP], "pack": [TOP, YEAR_LIST],
              "file": [TOP, YEAR_LIST, pack_list([file_line(ART_NAME, len(ART))])]}[place]
    for command, data in before:
        steps += transfer_ok(command, data)
    steps += fault_steps + ["wait-close", "accept", "reply 220 ready"] + login()
    return steps + fault_steps + ["wait-close"]


TRICKLES = {
    # name: (script, where the door meets the fault)
    "greeting a byte at a time": (at_start(trickle(b"220 hello, slowly\r\n")), "start"),
    "endless greeting": (at_start(["send " + "220-more\\r\\n" * 5000, "pause 8000"]), "start"),
    "USER reply a byte at a time": (
        at_start(["reply 220 ready", "expect USER anonymous"] + trickle(b"331 say it\r\n")),
        "start"),
    "PASV reply a byte at a time": (
        login_then(["expect PASV"] + trickle(b"227 Entering Passive Mode (127,0,0,1,1,1)\r\n"),
                   "year"), "year"),
    "endless PASV reply": (
        login_then(["expect PASV", "send " + "227-x\\r\\n" * 5000, "pause 8000"], "year"),
        "year"),
    "LIST a byte at a time": (
        login_then(["expect PASV", "pasv", "expect LIST " + RAW, "reply 150 here"] +
                   data_trickle(), "pack"), "pack"),
    "RETR a byte at a time": (
        login_then(["expect PASV", "pasv", "expect RETR " + RAW + ART_NAME, "reply 150 here"] +
                   data_trickle(), "file"), "file"),
}


# What the sysop's line for each says.
WHY = {
    "greeting a byte at a time": "greeting: timed out",
    "endless greeting": "greeting: reply over 65536 bytes or 1000 lines",
    "USER reply a byte at a time": "USER: timed out",
    "PASV reply a byte at a time": "PASV: timed out",
    "endless PASV reply": "PASV: reply over",
    "LIST a byte at a time": "LIST %s: data: timed out (under 4096 bytes in 500 ms)" % RAW,
    "RETR a byte at a time": "RETR %s%s: data: timed out" % (RAW, ART_NAME),
}


@pytest.mark.parametrize("case", list(TRICKLES))
def test_trickles_and_floods_end_within_the_bound(door, tmp_path, case):
    steps, place = TRICKLES[case]
    server, d = start(door, tmp_path, steps)
    try:
        started = time.monotonic()
        if place == "start":
            timed(d, UNREACHABLE, 3, started)
            reported(d, server, WHY[case])
            d.send(ENTER)
            assert d.wait_exit(timeout=10) == 0
            return
        d.wait_list(YEARS)
        if place == "pack":
            d.send(ENTER)
            d.wait_list(PACKS)
        elif place == "file":
            walk_to_files(d)
        started = time.monotonic()
        d.send(ENTER)
        if place == "file":
            timed(d, LOST, 7, started)
            reported(d, server, WHY[case])
            d.send(ENTER)
            d.wait_list(FILES)
            leave(d, 3)
        else:
            timed(d, LOST, 22, started)
            reported(d, server, WHY[case])
            d.send(ENTER)
            d.wait_list(YEARS if place == "year" else PACKS)
            leave(d, 1 if place == "year" else 2)
    finally:
        server.kill()


# ------------------------------------------------------ listings that lie --

def files_session(pack_data):
    steps = ["reply 220 ready"] + login()
    for command, data in (TOP, YEAR_LIST):
        steps += transfer_ok(command, data)
    return steps + pack_data + ["wait-close"]


def test_a_nul_line_is_skipped_and_later_lines_kept(door, tmp_path):
    data = (file_line("BEFORE.ANS", 10) + file_line("HID\x00DEN.ANS", 10) +
            file_line("AFTER.ANS", 10)).encode("latin-1")
    server, d = start(door, tmp_path, files_session(transfer_ok("LIST " + RAW, data)))
    try:
        walk_to_files(d)
        d.wait_for("1/2", row=22)
        names = [d.row(r).split()[0] for r in (5, 6)]
        assert names == ["AFTER.ANS", "BEFORE.ANS"]
        assert "HID" not in d.text()
        leave(d, 3)
    finally:
        server.kill()


def test_a_listing_cut_at_the_cap_drops_its_cut_line_and_says_so(door, tmp_path):
    # One byte past the cap, ending two bytes into a name; the server then
    # holds the data connection open, so the door stops right there.
    line = "- 1 o g 1 a 1 1 n%06d\r\n"
    into_name, length = 18, TRANSFER_CAP + 1
    header = (length - into_name) % 25
    lines = (length - into_name - header) // 25
    text = ("t" * (header - 2) + "\r\n" if header >= 2 else "\n" * header)
    text += "".join(line % i for i in range(lines)) + "- 1 o g 1 a 1 1 n0"
    assert len(text) == length
    pack = ["expect PASV", "pasv", "expect LIST " + RAW, "reply 150 here",
            "data " + escape(text.encode()), "data-wait-close", "reply 226 done"]
    server, d = start(door, tmp_path, files_session(pack))
    try:
        walk_to_files(d)
        assert "(list incomplete: the archive sent too much)" in d.row(3)
        d.send(END)
        d.wait_for("%d/%d" % (lines, lines), row=22)
        assert "n%06d" % (lines - 1) in d.text()
        assert " n0 " not in d.text()
        leave(d, 3)
    finally:
        server.kill()


def test_names_too_long_for_a_row_or_a_command(door, tmp_path):
    long_file = "F" * 500 + ".ANS"
    long_pack = "P" * 10000
    steps = ["reply 220 ready"] + login()
    steps += transfer_ok(*TOP)
    steps += transfer_ok("LIST /pack/" + YEAR, (dir_line(long_pack) + dir_line(PACK)).encode())
    steps += transfer_ok(*pack_list([file_line(long_file, 10)]))
    server, d = start(door, tmp_path, steps + ["wait-close"])
    try:
        d.wait_list(YEARS)
        d.send(ENTER)
        d.wait_list(PACKS)
        assert d.row(6).rstrip().endswith("P") and len(d.row(6)) <= 79
        # The long pack's path does not fit a LIST: nothing is asked and the
        # usual notice stands.
        d.send(END)
        d.wait_for("2/2", row=22)
        started = time.monotonic()
        d.send(ENTER)
        timed(d, LOST, 22, started)
        d.send(ENTER)
        d.wait_list(PACKS)
        d.send(HOME, ENTER)  # the ordinary pack, sorted before the long one
        d.wait_list(FILES)
        d.send(ENTER)
        d.wait_for("This kind of file can't be shown here.", row=7)
        assert len(d.row(2)) <= 79 and len(d.row(5)) <= 79 and len(d.row(9)) <= 79
        for row in (3, 4, 6, 8, 10):
            assert d.row(row) == "", (row, d.row(row))
        d.send(ENTER)
        d.wait_list(FILES)
        leave(d, 3)
        status, commands, err = server.finish()
        assert not [c for c in commands if c.startswith("RETR")]
        assert not [c for c in commands if long_pack[:50] in c]
    finally:
        server.kill()


def test_pipe_codes_in_a_name_are_shown_as_text(door, tmp_path):
    painted = "red|12pack|00hidden"
    steps = ["reply 220 ready"] + login()
    steps += transfer_ok(*TOP)
    steps += transfer_ok("LIST /pack/" + YEAR, dir_line(painted).encode())
    steps += transfer_ok("LIST /pack/%s/%s/raw/" % (YEAR, painted), file_line("A.ANS", 10).encode())
    server, d = start(door, tmp_path, steps + ["wait-close"])
    try:
        d.wait_list(YEARS)
        d.send(ENTER)
        d.wait_list(PACKS)
        d.send(ENTER)
        d.wait_for("Files in " + painted, row=3)
        leave(d, 3)
    finally:
        server.kill()


# ------------------------------------------------------- the caller's Esc --

def slow_then_fine(command, data, place):
    """place's transfer stalls (the data held open) until the door gives
    up; then, on a new connection, the same transfer works."""
    steps = ["reply 220 ready"] + login()
    before = {"pack": [TOP, YEAR_LIST],
              "file": [TOP, YEAR_LIST, pack_list([file_line(ART_NAME, len(ART))])]}[place]
    for c, d in before:
        steps += transfer_ok(c, d)
    steps += ["expect PASV", "pasv", "expect " + command, "reply 150 here", "data x",
              "data-wait-close", "expect QUIT", "accept", "reply 220 ready"] + login()
    return steps + transfer_ok(command, data) + ["wait-close"]


@pytest.mark.parametrize("place", ["pack", "file"])
def test_esc_during_a_slow_step_goes_back_and_the_next_request_works(door, tmp_path, place):
    if place == "pack":
        command, data = pack_list([file_line(ART_NAME, len(ART))])
    else:
        command, data = "RETR " + RAW + ART_NAME, ART
    server, d = start(door, tmp_path, slow_then_fine(command, data, place))
    try:
        d.wait_list(YEARS)
        d.send(ENTER)
        d.wait_list(PACKS)
        if place == "file":
            d.send(ENTER)
            d.wait_list(FILES)
        d.send(ENTER)
        d.wait_for("Reading the list..." if place == "pack" else "Downloading", timeout=5)
        started = time.monotonic()
        d.send("q", ESC)  # Q typed meanwhile is dropped (kept, it would leave the list); Esc leaves
        back = PACKS if place == "pack" else FILES
        d.wait_for(lambda d: back in d.row(3) and d.row(22).strip() == "1/1", timeout=5)
        took = time.monotonic() - started
        print("Esc during a slow %s: back after %.3f s" % (place, took))
        assert took < CANCEL_BOUND_S, took
        assert LOST not in d.text()
        d.send(ENTER)
        if place == "pack":
            d.wait_list(FILES)
        else:
            d.wait_for("HELLO ART")
            d.send(ENTER)
            d.wait_list(FILES)
        leave(d, 3)
        status, commands, err = server.finish()
        assert status == 0, err
    finally:
        server.kill()
