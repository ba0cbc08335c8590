"""The archive out of reach, lost and back; the caller's link lost."""
import socket

from conftest import ENTER, ESC, go_to_files


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_archive_unreachable_at_start(door):
    d = door(port=free_port())
    d.wait_for("Sorry, 127.0.0.1 can't be reached right now.", row=3)
    assert d.row(1) == "Connecting to 127.0.0.1..."
    assert d.row(5) == "[Enter]"
    d.send("x")
    assert d.wait_exit() == 0
    assert d.text().strip() == ""


def test_connection_lost_while_browsing_then_back(browse, archive, ftp):
    d = browse()
    ftp.stop()
    d.pick(archive["years"], "1997")  # not read yet: needs the server
    d.wait_for("The connection to 127.0.0.1 was lost. [Enter]", row=22)
    assert d.row(22).startswith("  The connection")
    d.send(ENTER)
    d.wait_for(lambda d: "lost" not in d.row(22) and d.row(22).endswith("2/4"))
    ftp.start()  # the same port again
    d.send(ENTER)
    d.wait_list("Art packs from 1997")
    d.pick(archive["packs"]["1997"], "paper-lanterns", "Files in paper-lanterns")


def test_cached_levels_need_no_server(browse, archive, ftp):
    d = browse()
    go_to_files(d, archive, "1997", "neon-harbour")
    ftp.stop()
    d.send(ESC)
    d.wait_list("Art packs from 1997")
    d.pick(archive["packs"]["1997"], "neon-harbour", "Files in neon-harbour")


def test_carrier_loss_ends_the_door_with_its_own_code(browse):
    d = browse()
    d.hang_up()
    assert d.wait_exit(timeout=5) == 3


def test_keys_typed_before_a_hang_up_still_count(browse, ftp):
    # A caller who typed ahead and dropped, or a BBS that pipes keys in and
    # closes: the door acts on the keys it got, then ends as carrier lost.
    # An Esc typed while the door waits on the archive cancels that wait, so
    # the keys typed ahead here meet no wait: the year is in the cache.
    d = browse()
    d.send(ENTER)
    d.wait_list("Art packs from 2024")
    d.send(ESC, ENTER, ESC, ESC)  # back, into the cached year again, back, leave the years
    d.hang_up()
    assert d.wait_exit(timeout=5) == 0
    assert ftp.seen("LIST", "/pack/2024")
    assert ftp.wait_seen("QUIT")

