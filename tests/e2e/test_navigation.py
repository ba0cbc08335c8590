"""Walking the archive: years, packs, files, a file shown, and back."""
from conftest import DOWN, ENTER, ESC, go_to_files, file_names

LIST_FOOTER = "Enter open  Esc back  A-Z/0-9 jump  / find  PgUp/PgDn page"
FILES_FOOTER = "Enter view  I pack info  Esc back  A-Z/0-9 jump  / find"


def list_rows(d, count):
    """The item names on rows 5.. of a list screen."""
    return [d.row(5 + i).strip().split("  ")[0] for i in range(count)]


def highlighted(d, row):
    """A list row drawn black on light grey."""
    _, fg, bg, _ = d.cell(row, 4)
    return fg == "black" and bg == "white"


def test_year_list_shows_digit_directories_and_opens_on_latest_year_before_2100(browse, archive):
    d = browse()
    assert archive["years"] == ["1996", "1997", "2024", "9999"]
    assert d.row(1).strip() == "\u2584\u2584 127.0.0.1 Art Archive " + "\u2584" * 53
    assert d.row(2) == " /pack/"
    assert d.row(3) == " Years"
    assert list_rows(d, 5) == ["1996", "1997", "2024", "9999", ""]  # no "mist", no "1999.txt"
    assert d.row(22).strip() == "3/4" and len(d.row(22)) == 78  # right-aligned to column 78
    assert highlighted(d, 7) and not highlighted(d, 5)
    assert d.row(23) == "\u2500" * 79
    assert d.row(24) == " " + LIST_FOOTER
    assert d.cursor() == (24, 79)


def test_road_of_one_request(browse, archive, ftp):
    d = browse()
    go_to_files(d, archive, "2024", "quilt-welcome")
    names = file_names(archive, "2024", "quilt-welcome")
    assert d.row(2) == " /pack/2024/quilt-welcome/raw/"
    assert d.row(24) == " " + FILES_FOOTER
    assert list_rows(d, len(names)) == names
    d.pick(names, "MOON.ANS")
    d.wait_for("See it on the web: https://127.0.0.1/pack/quilt-welcome/raw/MOON.ANS")
    assert b"Downloading MOON.ANS..." in d.output()
    assert ftp.args_of("RETR") == ["/pack/2024/quilt-welcome/raw/MOON.ANS"]
    assert "moonrise" in d.row(20)  # the art's own text, on its last row
    assert "[Enter] back to the list  [R] redraw" in d.row(22)
    d.send(ENTER)
    d.wait_list("Files in quilt-welcome")
    index = names.index("MOON.ANS")
    assert d.row(22).strip() == "%d/%d" % (index + 1, len(names))
    assert highlighted(d, 5 + index) and "MOON.ANS" in d.row(5 + index)


def test_file_list_leaves_out_subdirectories_and_incomplete_files(browse, archive):
    d = browse()
    go_to_files(d, archive, "2024", "unshowables")
    names = file_names(archive, "2024", "unshowables")
    assert "extras" not in names and "(incomplete).ans" not in names
    assert list_rows(d, len(names) + 1) == names + [""]
    assert d.row(5 + names.index("BIG.ANS")).endswith("   2.1m  May 01 2024")  # size and date


def test_selections_are_remembered_going_up_and_down(browse, archive):
    d = browse()
    packs = archive["packs"]["1997"]
    d.pick(archive["years"], "1997", "Art packs from 1997")
    assert d.row(22).strip() == "1/%d" % len(packs)
    d.pick(packs, "neon-harbour", "Files in neon-harbour")
    d.send(ESC)
    d.wait_list("Art packs from 1997")
    assert d.row(22).strip() == "%d/%d" % (packs.index("neon-harbour") + 1, len(packs))
    d.send(ESC)
    d.wait_list("Years")
    assert d.row(22).strip() == "2/4"  # 1997, not the initial 2024
    d.send(DOWN, ENTER)  # another year starts at its first pack
    d.wait_list("Art packs from 2024")
    assert d.row(22).strip() == "1/%d" % len(archive["packs"]["2024"])
    d.send(ESC)
    d.wait_list("Years")
    assert d.row(22).strip() == "3/4"


def test_name_with_pipe_code_is_shown_as_it_is(browse, archive):
    d = browse()
    go_to_files(d, archive, "2024", "quilt-welcome")
    names = file_names(archive, "2024", "quilt-welcome")
    assert "cube|12.ans" in d.row(5 + names.index("cube|12.ans"))
    d.pick(names, "cube|12.ans")
    d.wait_for("See it on the web: https://127.0.0.1/pack/quilt-welcome/raw/cube%7C12.ans")
    assert b"Downloading cube|12.ans..." in d.output()
    assert "a cube, in |12" in d.text()


def test_esc_on_years_clears_screen_quits_archive_and_exits_0(browse, ftp):
    d = browse()
    d.send(ESC)
    assert d.wait_exit() == 0
    assert d.text().strip() == ""
    assert d.cursor() == (1, 1)
    assert ftp.wait_seen("QUIT")
