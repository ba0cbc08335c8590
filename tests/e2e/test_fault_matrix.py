"""Every fault of the FTP session at every place the door talks to the
archive, through the real binary and the scripted server: the notice that
place calls for, back the right step, QUIT on each connection it closes, and
no wait past what its time-outs allow. A failed LIST or RETR is retried once
after a reconnect; the scripts fail both tries, or let the second one succeed.
"""
import json
import os
import time

import pytest

from conftest import ENTER, ESC
from scripted import FAULTS, PLACES, ScriptedServer, fault_script

NET_TIMEOUT_MS = 500  # the door's socket time-out for these runs
BOUND_S = 6.0         # generous: two tries, each at most about one time-out
HOST = "127.0.0.1"
UNREACHABLE = "Sorry, %s can't be reached right now." % HOST
LOST = "The connection to %s was lost." % HOST
YEARS, PACKS, FILES = "Years", "Art packs from 1997", "Files in p"

# How long each notice took after the key that led to it, for the record
# (written when QUILT_FAULT_TIMES names a file).
TIMES = {}


def walk_to(d, place):
    """Walks from the start to the key that makes the door talk to place;
    returns that key (None at the start: the door talks at once)."""
    if place == "start":
        return None
    d.wait_list(YEARS)
    if place == "year":
        return ENTER
    d.send(ENTER)
    d.wait_list(PACKS)
    if place == "pack":
        return ENTER
    d.send(ENTER)
    d.wait_list(FILES)
    return ENTER if place == "file" else "I"


def timed_wait(d, what, row, started, key):
    d.wait_for(what, row=row, timeout=BOUND_S)
    took = time.monotonic() - started
    TIMES.setdefault(key, []).append(took)
    return took


@pytest.fixture(scope="module", autouse=True)
def record_times():
    yield
    out = os.environ.get("QUILT_FAULT_TIMES")
    if out:
        with open(out, "w") as f:
            json.dump(TIMES, f, indent=1, sort_keys=True)


def run_case(door, tmp_path, place, fault, second_try_ok):
    script, quits = fault_script(place, fault, second_try_ok)
    server = ScriptedServer(script, tmp_path)
    try:
        d = door(port=server.port, env={"QUILT_NET_TIMEOUT_MS": str(NET_TIMEOUT_MS)})
        key = walk_to(d, place)
        started = time.monotonic()
        if key:
            d.send(key)
        label = "%s/%s%s" % (place, fault, "+retry_ok" if second_try_ok else "")
        if second_try_ok:
            expected = {"start": (YEARS, 3), "year": (PACKS, 3), "pack": (FILES, 3),
                        "file": ("HELLO ART", None), "file_id": ("PACK INFO TEXT", None)}
            text, row = expected[place]
            timed_wait(d, text, row, started, label)
            assert LOST not in d.text() and UNREACHABLE not in d.text()
            if place in ("file", "file_id"):
                d.send(ENTER)
            escapes = min(PLACES.index(place) + 1, 3)
        elif place == "start":
            timed_wait(d, UNREACHABLE, 3, started, label)
            d.send(ENTER)
            escapes = 0
        elif place in ("year", "pack"):
            timed_wait(d, LOST, 22, started, label)
            d.send(ENTER)
            d.wait_for(lambda d: LOST not in d.row(22) and "/" in d.row(22), row=22)
            assert d.row(3).strip() == (YEARS if place == "year" else PACKS)  # back one step
            escapes = PLACES.index(place)
        elif place == "file":
            timed_wait(d, LOST, 7, started, label)
            d.send(ENTER)
            d.wait_list(FILES)
            escapes = 3
        else:
            timed_wait(d, LOST, 1, started, label)
            assert d.text().strip() == LOST  # the screen cleared, the text alone
            d.send(ENTER)
            d.wait_list(FILES)
            escapes = 3
        d.send(ESC * escapes)
        assert d.wait_exit(timeout=BOUND_S * 2) == 0
        status, commands, err = server.finish()
        assert status == 0, err
        assert commands.count("QUIT") == quits, commands
    finally:
        server.kill()


@pytest.mark.parametrize("fault", FAULTS)
@pytest.mark.parametrize("place", PLACES)
def test_fault_at_each_place(door, tmp_path, place, fault):
    run_case(door, tmp_path, place, fault, second_try_ok=False)


@pytest.mark.parametrize("fault", ["reset", "aborted_426", "no_completion"])
@pytest.mark.parametrize("place", PLACES)
def test_second_try_succeeds(door, tmp_path, place, fault):
    run_case(door, tmp_path, place, fault, second_try_ok=True)
