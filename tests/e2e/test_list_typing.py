"""Typing in the lists of the sample archive: a prefix, the find prompt,
files the door will not show, and the listing's months in Spanish."""
from conftest import DOWN, ENTER, ESC, go_to_files, file_names

FILES_FOOTER = " Enter view  I pack info  Esc back  A-Z/0-9 jump  / find"


def counter(d):
    return d.row(22).strip()


def wait_counter(d, text):
    d.wait_for(lambda door: counter(door) == text, row=22)


def test_a_typed_prefix_goes_to_the_first_name_starting_with_it(browse, archive):
    d = browse()
    years = archive["years"]
    d.send("199")  # one write: well inside a second
    wait_counter(d, "%d/%d" % (years.index("1996") + 1, len(years)))
    d.send("7", ENTER)  # the prefix goes on: 1997
    d.wait_list("Art packs from 1997")
    packs = archive["packs"]["1997"]
    d.send("pa")
    wait_counter(d, "%d/%d" % (packs.index("paper-lanterns") + 1, len(packs)))
    d.send(ENTER)
    d.wait_list("Files in paper-lanterns")


def test_find_repeat_and_no_match(browse, archive):
    d = browse()
    go_to_files(d, archive, "1996", "sketchbook-96")
    names = file_names(archive, "1996", "sketchbook-96")
    d.send("/ch2")
    d.wait_for(" Find: ch2", row=24)
    assert d.cursor() == (24, 11)  # typing goes on after the text
    d.send(ENTER)
    wait_counter(d, "%d/%d" % (names.index("SKETCH20.ANS") + 1, len(names)))
    assert d.row(24) == FILES_FOOTER
    d.send("/", ENTER)  # an empty prompt repeats the last find
    wait_counter(d, "%d/%d" % (names.index("SKETCH21.ANS") + 1, len(names)))
    d.send("/nothing-like-it", ENTER)
    d.wait_for(" No name contains nothing-like-it", row=24)
    assert counter(d) == "%d/%d" % (names.index("SKETCH21.ANS") + 1, len(names))
    d.send(DOWN)  # the next key: the key help is back, and the key counts
    wait_counter(d, "%d/%d" % (names.index("SKETCH22.ANS") + 1, len(names)))
    assert d.row(24) == FILES_FOOTER
    d.send("/sketch", ESC)  # cancelled: nothing moves
    d.wait_for("Enter view", row=24)
    assert counter(d) == "%d/%d" % (names.index("SKETCH22.ANS") + 1, len(names))


def test_files_the_door_will_not_show_are_dark_grey(browse, archive):
    d = browse()
    go_to_files(d, archive, "2024", "unshowables")
    names = file_names(archive, "2024", "unshowables")
    d.send("/edge", ENTER)  # the highlight away from the first rows
    wait_counter(d, "%d/%d" % (names.index("EDGE.ANS") + 1, len(names)))

    def look(name, column):
        _, fg, bg, bold = d.cell(5 + names.index(name), column)
        return fg, bg, bold

    dark_grey = ("black", "black", True)
    for name in ("BIG.ANS", "LOGO.PNG", "PACK.ZIP"):  # over 2 MiB, a picture, an archive
        assert look(name, 4) == dark_grey, name
        assert look(name, 78) == dark_grey, name  # the date too
    assert look("DATA.DAT", 4) == ("white", "black", False)  # its content decides later
    assert look("EDGE.ANS", 4) == ("black", "white", False)  # the highlight as always


def test_months_in_spanish(browse, archive):
    d = browse(args=("-ES",), title="A\u00f1os")
    d.pick(archive["years"], "2024", "Paquetes de arte de 2024")
    d.pick(archive["packs"]["2024"], "unshowables", "Archivos de unshowables")
    names = file_names(archive, "2024", "unshowables")
    assert d.row(5 + names.index("BIG.ANS")).endswith("   2.1m  may 01 2024")
    d.send("/zzz", ENTER)
    d.wait_for(" Ning\u00fan nombre contiene zzz", row=24)


def test_lists_use_a_taller_screen_whole(ftp, door, archive):
    d = door(port=ftp.port, rows=40, answer_size=True)  # the terminal reports 40 rows
    d.wait_for("Years", row=3)
    d.send("1996", ENTER)
    d.wait_for("Art packs from 1996", row=3)
    d.send("s", ENTER)
    d.wait_for("Files in sketchbook-96", row=3)
    names = file_names(archive, "1996", "sketchbook-96")
    d.wait_for("1/%d" % len(names), row=37)  # 32 list rows, then the counter
    assert [d.row(5 + i).split()[0] for i in range(len(names))] == names  # all 31 at once
    assert d.row(38) == "\u2500" * 79
    assert d.row(39) == FILES_FOOTER
    assert d.cursor() == (39, 79)
