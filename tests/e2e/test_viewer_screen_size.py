"""The art viewer on the caller's whole screen: the pager's window is the
screen's rows less two, the rule and the key help on the last two rows,
whatever height the terminal reports (or 25 when it says nothing)."""
import pytest

from conftest import DOWN, ENTER, ESC
from test_telnet_link import IAC, SB, SE, NAWS, TelnetCaller

RULE = "\u2500" * 79


def open_ribbon(d):
    """From the years (the list opens on 2024) to RIBBON.ANS, 100 rows, by
    jump keys, so that nothing here depends on where the lists put their rows."""
    d.wait_for("Years", row=3)
    d.send(ENTER)
    d.wait_for("Art packs from 2024", row=3)
    d.send("t", ENTER)  # tall-tales
    d.wait_for("Files in tall-tales", row=3)
    d.send("r", ENTER)  # RIBBON.ANS


@pytest.mark.parametrize("rows, answer, window", [
    (50, True, 48),   # the terminal answers the cursor report with 50 rows
    (24, True, 22),   # the rule stays above the key help
    (25, False, 23),  # no answer: 80x25 as before
])
def test_pager_window_follows_the_reported_rows(ftp, door, rows, answer, window):
    d = door(port=ftp.port, rows=rows, answer_size=answer)
    open_ribbon(d)
    d.wait_for("1-%d of 100" % window, row=rows)
    assert d.row(window).endswith("line %03d" % window)
    assert d.row(window - 1).endswith("line %03d" % (window - 1))
    assert d.row(rows - 1) == RULE
    d.send(" ")  # a page is the window less one row
    d.wait_for("%d-%d of 100" % (window, 2 * window - 1), row=rows)
    assert d.row(1).endswith("line %03d" % window)


def test_naws_window_size_on_a_socket_link_sizes_the_pager(ftp):
    caller = TelnetCaller(ftp.port, rows=40, naws=(80, 40))
    try:
        caller.wait_for("Years")
        caller.send(ENTER.encode())
        caller.wait_for("Art packs from 2024")
        caller.send(b"t" + ENTER.encode())
        caller.wait_for("Files in tall-tales")
        caller.send(b"r" + ENTER.encode())
        caller.wait_for("1-38 of 100")
        rows = caller.text().split("\n")
        assert "1-38 of 100" in rows[39]
        assert rows[38].rstrip() == RULE
        assert rows[37].rstrip().endswith("line 038")
        # The client reports 30 rows: the next drawing uses them.
        caller.send(bytes([IAC, SB, NAWS, 0, 80, 0, 30, IAC, SE]) + DOWN.encode())
        caller.wait_for("2-29 of 100")
        assert "2-29 of 100" in caller.text().split("\n")[29]
        caller.send(ESC.encode())
    finally:
        caller.close()
