"""Spanish texts (-ES) and UTF-8 output (-CP437UTF8), as the caller gets them."""
from conftest import ENTER


def test_spanish_screens(browse, archive):
    d = browse(["-ES"], title="A\u00f1os")
    assert "Conectando con 127.0.0.1...".encode() in d.output()
    assert d.row(1).strip().startswith("\u2584\u2584 Archivo de arte 127.0.0.1 \u2584")
    assert d.row(24) == " Enter abrir  Esc atr\u00e1s  A-Z/0-9 saltar  / buscar  RePág/AvPág página"
    d.send(ENTER)  # 2024
    d.wait_list("Paquetes de arte de 2024")


def test_utf8_output_carries_box_characters_as_utf8(browse):
    d = browse(["-CP437UTF8", "-ES"], utf8=True, title="A\u00f1os")
    out = d.output()
    assert "\u2500".encode("utf-8") * 79 in out       # the rule on row 23
    assert "\u2584\u2584".encode("utf-8") in out       # the title bar's blocks
    assert "A\u00f1os".encode("utf-8") in out
    assert b"\xc4" * 2 not in out                      # no CP437 byte left over
    assert d.row(23) == "\u2500" * 79
