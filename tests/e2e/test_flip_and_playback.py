"""Flipping through a pack with N and P from the viewer, and A: an animation
played back as it arrived over a modem."""
from conftest import ENTER, ESC, PGDN, go_to_files, file_names

PACK = ("2024", "zoetrope")
WEB = "https://127.0.0.1/pack/zoetrope/raw/%s"
SHORT_PROMPT = "[Enter] back to the list  [R] redraw  [N/P] next/previous  [A] modem"


def showing(d, name):
    """The view of name: its web address on screen."""
    return d.wait_for("See it on the web: " + WEB % name)


def test_n_and_p_flip_through_the_pack_past_what_is_not_shown(browse, archive, ftp):
    names = file_names(archive, *PACK)
    assert names == ["DAWN.ANS", "FILM.GIF", "SPINNER.ANS", "TOWER.ANS"]
    d = browse()
    go_to_files(d, archive, *PACK)
    d.pick(names, "DAWN.ANS")
    showing(d, "DAWN.ANS")
    assert SHORT_PROMPT in d.text()

    d.send("n")  # past FILM.GIF
    showing(d, "SPINNER.ANS")
    d.send("N")  # the last file is paged
    d.wait_for("N/P file  A modem  Esc back   1-23 of 40", row=25)
    d.send("n", PGDN)  # no file after it: N does nothing, the pager stays
    d.wait_for("18-40 of 40", row=25)
    d.send("q")  # the end screen offers N and P too
    d.wait_for("[Enter]  [N/P] next/previous", row=3)
    d.send("p")
    showing(d, "SPINNER.ANS")
    d.send("P")  # past FILM.GIF again
    showing(d, "DAWN.ANS")
    d.send("p", "r")  # the first file: P does nothing; R redraws
    d.wait_for(SHORT_PROMPT)
    d.send("n")
    showing(d, "SPINNER.ANS")

    d.send(ENTER)  # the list comes back on the last file seen
    d.wait_list("Files in zoetrope")
    d.wait_for("3/4", row=22)
    retrieved = ftp.args_of("RETR")
    assert retrieved == ["/pack/2024/zoetrope/raw/%s" % n for n in
                         ["DAWN.ANS", "SPINNER.ANS", "TOWER.ANS", "SPINNER.ANS", "DAWN.ANS",
                          "SPINNER.ANS"]]


def test_a_plays_an_animation_at_modem_speed_and_plus_steps_the_rate(browse, archive):
    d = browse()
    go_to_files(d, archive, *PACK)
    d.pick(file_names(archive, *PACK), "SPINNER.ANS")
    showing(d, "SPINNER.ANS")
    assert "- the end -" in d.text()  # the view shows the last frame
    shown_before = len(d.output())

    d.send("a")  # a clear screen, then the file as it arrives at 14 400 bps
    d.wait_for(" 14400 bps", row=1)
    d.wait_for("QUILT in motion", row=2)
    for rate in ("38400 bps", "115200 bps", "unlimited"):
        d.send("+")
        d.wait_for(" " + rate, row=1)
    d.wait_for("- the end -", row=14)
    assert d.row(10)[39] == "*"
    played = d.output()[shown_before:]
    # The door's own drawing: the file's save and restore of the cursor
    # never reach the caller.
    assert b"\x1b[s" not in played and b"\x1b[u" not in played

    d.send("x")  # any other key: the view again
    d.wait_for(SHORT_PROMPT)
    showing(d, "SPINNER.ANS")
    d.send(ESC)
    d.wait_list("Files in zoetrope")
