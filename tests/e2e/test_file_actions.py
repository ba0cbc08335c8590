"""What Enter and I do on a file list: art, pager, pack information and the
notices for files that are not shown."""
from urllib.parse import quote

import pytest

from conftest import END, ENTER, ESC, HOME, LEFT, PGDN, RIGHT, go_to_files, file_names

def web(pack, name):
    """A file's web address: each path segment percent-encoded."""
    return "https://127.0.0.1/pack/%s/raw/%s" % (quote(pack, safe=""), quote(name, safe=""))

PAGER_HELP = "Up/Dn PgUp/PgDn move  N/P file  A modem  Esc back   %s"


def open_in(d, archive, year, pack, name):
    go_to_files(d, archive, year, pack)
    d.pick(file_names(archive, year, pack), name)


def back_on_list(d, archive, year, pack, name):
    """Any key leaves; the file list comes back with the same file selected."""
    names = file_names(archive, year, pack)
    d.wait_list("Files in %s" % pack)
    d.wait_for("%d/%d" % (names.index(name) + 1, len(names)), row=22)


def test_pack_info_shows_file_id_ans_before_file_id_diz(browse, archive, ftp):
    d = browse()
    go_to_files(d, archive, "2024", "quilt-welcome")
    d.send("i")
    d.wait_for("See it on the web: " + web("quilt-welcome", "FILE_ID.ANS"))
    assert "QUILT WELCOME PACK" in d.text()
    assert ftp.args_of("RETR") == ["/pack/2024/quilt-welcome/raw/FILE_ID.ANS"]
    d.send(ENTER)
    back_on_list(d, archive, "2024", "quilt-welcome", file_names(archive, "2024", "quilt-welcome")[0])


def test_pack_without_info_file_says_so_on_row_22(browse, archive, ftp):
    d = browse()
    go_to_files(d, archive, "2024", "unshowables")
    d.send("I")
    d.wait_for("This pack has no FILE_ID.DIZ. [Enter]", row=22)
    assert d.row(22).startswith("  This pack")
    d.send("x")  # any key
    count = len(file_names(archive, "2024", "unshowables"))
    d.wait_for(lambda d: "FILE_ID" not in d.row(22) and d.row(22).endswith("1/%d" % count))
    assert not ftp.args_of("RETR")


@pytest.mark.parametrize("name, notice, downloaded", [
    ("LOGO.PNG", "This kind of file can't be shown here.", False),   # a picture
    ("PACK.ZIP", "This kind of file can't be shown here.", False),   # an archive
    ("BIG.ANS", "This file is too big to show here.", False),        # listed over 2 MiB
    ("DATA.DAT", "This kind of file can't be shown here.", True),    # NUL bytes, no ESC[
    ("ART #1|2.PNG", "This kind of file can't be shown here.", False),  # %-encoded address
])
def test_files_that_are_not_shown_get_a_notice_with_their_address(
        browse, archive, ftp, name, notice, downloaded):
    d = browse()
    open_in(d, archive, "2024", "unshowables", name)
    d.wait_for(notice, row=7)
    assert d.row(1).strip().startswith("\u2584\u2584 127.0.0.1 Art Archive")  # the frame stays
    assert d.row(2) == " /pack/2024/unshowables/raw/" + name
    assert d.row(5) == "  Downloading %s..." % name
    assert d.row(7) == "  " + notice
    assert d.row(9) == "  See it on the web: " + web("unshowables", name)
    assert d.row(11) == "  [Enter]"
    assert ftp.seen("RETR") == downloaded
    d.send(ESC)
    back_on_list(d, archive, "2024", "unshowables", name)


def test_web_address_encodes_space_hash_and_bar_but_the_ftp_path_keeps_them(browse, archive):
    d = browse()
    open_in(d, archive, "2024", "unshowables", "ART #1|2.PNG")
    d.wait_for("See it on the web: https://127.0.0.1/pack/unshowables/raw/ART%20%231%7C2.PNG",
               row=9)
    assert d.row(2) == " /pack/2024/unshowables/raw/ART #1|2.PNG"


def test_file_of_exactly_2_mib_is_downloaded_and_shown(browse, archive, ftp):
    d = browse()
    assert archive["roles"]["at_limit"]["size"] == 2097152
    open_in(d, archive, "2024", "unshowables", "EDGE.ANS")
    d.wait_for("See it on the web: " + web("unshowables", "EDGE.ANS"))
    assert "exactly at the limit" in d.text()
    assert ftp.args_of("RETR") == ["/pack/2024/unshowables/raw/EDGE.ANS"]


def test_pager_pages_through_tall_art(browse, archive):
    d = browse()
    open_in(d, archive, "2024", "tall-tales", "RIBBON.ANS")
    d.wait_for(PAGER_HELP % "1-23 of 100", row=25)
    assert d.row(1).endswith("line 001") and d.row(23).endswith("line 023")
    assert d.row(24) == "\u2500" * 79
    for key, position, first in [(PGDN, "23-45", 23), (END, "78-100", 78),
                                 (HOME, "1-23", 1), (" ", "23-45", 23)]:
        d.send(key)
        d.wait_for(PAGER_HELP % (position + " of 100"), row=25)
        assert d.row(1).endswith("line %03d" % first)
    d.send(ESC)
    d.wait_for("See it on the web: " + web("tall-tales", "RIBBON.ANS"), row=1)
    assert d.row(3) == "[Enter]  [N/P] next/previous"
    d.send(ENTER)
    back_on_list(d, archive, "2024", "tall-tales", "RIBBON.ANS")


def test_art_of_200_rows_reaches_its_end(browse, archive):
    d = browse()
    open_in(d, archive, "2024", "tall-tales", "ABYSS.ANS")
    d.wait_for("1-23 of 200", row=25)
    d.send(END)
    d.wait_for("178-200 of 200", row=25)
    assert d.row(23).endswith("depth 200")


def test_wide_art_moves_sideways_eight_columns_a_key(browse, archive):
    d = browse()
    open_in(d, archive, "2024", "tall-tales", "PANORAMA.ANS")
    d.wait_for("Left/Right columns 1-80 of 160")
    text = d.text()
    assert "<- the left 80 columns" in text and "the right half" not in text
    assert d.row(13) == '"Panorama" by the QUILT makers of QUILT, 2024-05-01'  # the credits
    assert d.row(14) == "Left/Right columns 1-80 of 160"
    assert d.row(15) == "See it on the web: " + web("tall-tales", "PANORAMA.ANS")
    d.send(RIGHT)
    d.wait_for("Left/Right columns 9-88 of 160")
    d.send(RIGHT * 12)  # past the end: the window stops at the art's right edge
    d.wait_for("Left/Right columns 81-160 of 160")
    assert d.row(12)[40:57] == "the right half ->"
    d.send(LEFT * 10)
    d.wait_for("Left/Right columns 1-80 of 160")
    assert d.row(12).startswith(" <- the left 80 columns")
    d.send(ENTER)
    back_on_list(d, archive, "2024", "tall-tales", "PANORAMA.ANS")


@pytest.mark.parametrize("name, height, shown", [
    ("DUSK256.ANS", 18, "dusk, in two hundred and fifty-six colours"),  # SGR 38;5, 48;5, 38;2
    ("ICEFLOE.ANS", 20, "floes under the aurora"),                     # iCE colours
    ("PALETTE.ANS", 10, "O P E N   L A T E"),                          # OSC strings
    ("SKYLINE.ANS", 16, None),                                         # CR LF ESC[A after full rows
])
def test_art_as_editors_save_it_keeps_its_rows_and_credits(browse, archive, name, height, shown):
    """Each piece takes the rows its SAUCE record gives: its credits line comes
    right under them, and no control string shows as text."""
    d = browse()
    open_in(d, archive, "2024", "studio-nights", name)
    d.wait_for("See it on the web: " + web("studio-nights", name), row=height + 2)
    assert d.row(height + 1).endswith(" by the QUILT makers of QUILT, 2024-05-01")
    art = "\n".join(d.row(r) for r in range(1, height + 1))
    if shown:
        assert shown in art
    for stray in ("38;5", "]4;", "rgb:", "]8;", "[A"):
        assert stray not in art
    d.send(ENTER)
    back_on_list(d, archive, "2024", "studio-nights", name)


@pytest.mark.parametrize("utf8", [False, True])
def test_ice_art_asks_the_terminal_or_sends_bright_backgrounds(browse, archive, utf8):
    d = browse(["-CP437UTF8"] if utf8 else [], utf8=utf8)
    open_in(d, archive, "2024", "studio-nights", "ICEFLOE.ANS")
    d.wait_for("floes under the aurora")
    art = d.output()
    d.send(ENTER)
    back_on_list(d, archive, "2024", "studio-nights", "ICEFLOE.ANS")
    out = d.output()
    if utf8:  # bright backgrounds as 100-107, bright colours never as bold or blink
        assert b"\x1b[?33h" not in out and b"\x1b[0;34;107m" in art
        assert b"\x1b[0;1;" not in out and b"\x1b[0;5;" not in out
    else:  # the blink bit, with the terminal told to show it as a bright background
        assert art.count(b"\x1b[?33h") == 1 and b"\x1b[0;5;34;47m" in art
        assert b"\x1b[?33l" not in art and out.count(b"\x1b[?33l") == 1


def test_ice_mode_is_undone_when_the_kit_ends_the_session_mid_view(browse, archive, tmp_path):
    # The caller idles on iCE art until the limit ends the session: the
    # terminal is told to leave the mode before the kit's last words.
    config = tmp_path / "quilt.cfg"
    config.write_text("InactivitySeconds = 3\n")
    d = browse(["-C", str(config)])
    open_in(d, archive, "2024", "studio-nights", "ICEFLOE.ANS")
    d.wait_for("floes under the aurora")
    assert d.wait_exit() == 4
    out = d.output()
    assert 0 <= out.rfind(b"\x1b[?33h") < out.rfind(b"\x1b[?33l") < out.find(b"No key pressed")
