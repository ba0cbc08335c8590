#!/usr/bin/python3
"""Writes the sample art archive that the demo serves and the end-to-end tests
browse: DEST/pack/YEAR/PACK/raw/FILE, plus DEST/manifest.json saying what is
where. Every picture is drawn here, from code; the output is CP437 bytes and
the same on every run (fixed seeds, fixed file times). Standard library only.

    make_archive.py DEST          write the tree (DEST is emptied of pack/ first)
    make_archive.py DEST --list   write it and print the manifest
"""
import argparse
import calendar
import json
import math
import os
import random
import shutil
import struct
import sys
import zipfile
import zlib

WIDTH = 80          # columns of a normal screen
SIZE_LIMIT = 2097152  # the door shows files up to 2 MiB

# Colour numbers in SGR order, as art files give them: 0 black, 1 red,
# 2 green, 3 yellow (brown), 4 blue, 5 magenta, 6 cyan, 7 grey; +8 bright.
BLACK, RED, GREEN, BROWN, BLUE, MAGENTA, CYAN, GREY = range(8)
DARK, LRED, LGREEN, YELLOW, LBLUE, LMAGENTA, LCYAN, WHITE = range(8, 16)


# ---------------------------------------------------------------- cell art --

class Cells:
    """A grid of character cells (char, fg 0-15, bg 0-7, or 0-15 in iCE art:
    a bright background is sent as blink), encoded as ANSI."""

    def __init__(self, width, height):
        self.width = width
        self.rows = [[(" ", GREY, BLACK) for _ in range(width)] for _ in range(height)]

    def put(self, row, col, ch, fg, bg=None):
        if 0 <= row < len(self.rows) and 0 <= col < self.width:
            if bg is None:
                bg = self.rows[row][col][2]
            self.rows[row][col] = (ch, fg, bg)

    def text(self, row, col, text, fg, bg=None):
        for i, ch in enumerate(text):
            self.put(row, col + i, ch, fg, bg)

    def center(self, row, text, fg, bg=None, width=None):
        self.text(row, ((width or self.width) - len(text)) // 2, text, fg, bg)

    def encode(self, full_row_end=""):
        """ANSI bytes: SGR only where the colour changes, runs of plain black
        cells skipped with cursor-forward, each row ended by CR LF unless it
        fills the last column (the cursor is on the next row then, as art
        editors save it; full_row_end follows such a row instead)."""
        out = []
        for row in self.rows:
            last = len(row)
            while last > 0 and row[last - 1][0] == " " and row[last - 1][2] == BLACK:
                last -= 1
            attr = None
            col = 0
            while col < last:
                ch, fg, bg = row[col]
                if ch == " " and bg == BLACK:
                    run = col
                    while run < last and row[run][0] == " " and row[run][2] == BLACK:
                        run += 1
                    if run - col >= 3:
                        out.append("\x1b[%dC" % (run - col))
                        col = run
                        continue
                want = (fg if ch != " " else GREY, bg)
                if want != attr:
                    bold = "1;" if want[0] >= 8 else ""
                    blink = "5;" if bg >= 8 else ""
                    out.append("\x1b[0;%s%s%d;%dm" % (bold, blink, 30 + (want[0] & 7),
                                                     40 + (bg & 7)))
                    attr = want
                out.append(ch)
                col += 1
            out.append("\x1b[0m" + full_row_end if last == self.width else "\x1b[0m\r\n")
        return "".join(out).encode("cp437")


class Canvas:
    """A picture of colour pixels, two per character cell (upper and lower
    half block), so shapes look round on a screen of tall cells."""

    def __init__(self, width, height, fill=BLACK):
        self.width, self.height = width, height
        self.px = [[fill] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = colour

    def get(self, x, y):
        return self.px[y][x]

    def disc(self, cx, cy, r, colour_at):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    c = colour_at(x, y, d)
                    if c is not None:
                        self.set(x, y, c)

    def cells(self, ice=False):
        """Half-block cells; with ice, bright colours may be backgrounds."""
        cells = Cells(self.width, (self.height + 1) // 2)
        for row in range(len(cells.rows)):
            for x in range(self.width):
                top = self.px[2 * row][x]
                bottom = self.px[2 * row + 1][x] if 2 * row + 1 < self.height else top
                if ice:
                    cell = (" ", GREY, top) if top == bottom else ("\u2580", top, bottom)
                elif top == bottom:
                    cell = (" ", GREY, top) if top < 8 else ("\u2588", top, BLACK)
                elif bottom < 8:
                    cell = ("\u2580", top, bottom)
                elif top < 8:
                    cell = ("\u2584", bottom, top)
                else:  # two bright colours: the lower one is shown darker
                    cell = ("\u2580", top, bottom & 7)
                cells.rows[row][x] = cell
        return cells


def dither(y, x, y0, y1, upper, lower):
    """Ordered blend from upper (at y0) to lower (at y1)."""
    if y <= y0:
        return upper
    if y >= y1:
        return lower
    level = (y - y0) / float(y1 - y0)
    bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
    return lower if level * 16 > bayer[y % 4][x % 4] else upper


def sky(canvas, bands, seed, stars_to=None):
    """Vertical gradient through bands [(y, colour), ...] with stars above
    stars_to."""
    for y in range(canvas.height):
        for x in range(canvas.width):
            colour = bands[0][1]
            for (ya, ca), (yb, cb) in zip(bands, bands[1:]):
                if ya <= y:
                    colour = dither(y, x, ya, yb, ca, cb)
            canvas.set(x, y, colour)
    rnd = random.Random(seed)
    for _ in range(canvas.width // 3):
        x, y = rnd.randrange(canvas.width), rnd.randrange(stars_to or canvas.height // 3)
        canvas.set(x, y, rnd.choice([WHITE, WHITE, LCYAN, GREY, YELLOW]))


def moon(canvas, cx, cy, r, seed):
    rnd = random.Random(seed)
    craters = [(cx + rnd.uniform(-r, r) * 0.6, cy + rnd.uniform(-r, r) * 0.6,
                rnd.uniform(0.8, r / 3.0)) for _ in range(5)]

    def colour(x, y, d):
        for kx, ky, kr in craters:
            if math.hypot(x - kx, y - ky) <= kr:
                return GREY
        if d > r - 1.2 and x > cx:
            return GREY
        return YELLOW if (x * 7 + y * 13) % 29 == 0 else WHITE
    canvas.disc(cx, cy, r, colour)


# A blocky font, six pixels wide and seven high, for the big letters.
FONT = {
    "Q": [".####.", "##..##", "##..##", "##..##", "##..##", ".####.", "....##"],
    "U": ["##..##"] * 6 + [".####."],
    "I": ["######"] + ["..##.."] * 5 + ["######"],
    "L": ["##...."] * 6 + ["######"],
    "T": ["######"] + ["..##.."] * 6,
}


def big_word(canvas, word, x0, y0, gradient, shadow=DARK):
    """Letters of FONT, each font pixel 2x2 canvas pixels, coloured by
    gradient[row of the letter], with a drop shadow."""
    hits = set()
    x = x0
    for letter in word:
        rows = FONT[letter]
        for fy, line in enumerate(rows):
            for fx, bit in enumerate(line):
                if bit == "#":
                    for dy in (0, 1):
                        for dx in (0, 1):
                            hits.add((x + 2 * fx + dx, y0 + 2 * fy + dy))
        x += 2 * len(rows[0]) + 2
    for (px, py) in hits:
        if (px + 1, py + 1) not in hits:
            canvas.set(px + 1, py + 1, shadow)
    for (px, py) in hits:
        canvas.set(px, py, gradient[min(py - y0, len(gradient) - 1)])
    return x - 2


def patchwork(cells, row0, rows, seed):
    """A quilt of shaded patches along the bottom rows, stitched with dots."""
    rnd = random.Random(seed)
    pairs = [(LRED, RED), (YELLOW, BROWN), (LGREEN, GREEN), (LCYAN, CYAN),
             (LBLUE, BLUE), (LMAGENTA, MAGENTA), (WHITE, GREY)]
    shades = "\u2591\u2592\u2593"
    col = 0
    while col < cells.width:
        w = rnd.choice([5, 6, 7, 8])
        fg, bg = rnd.choice(pairs)
        shade = rnd.choice(shades)
        for r in range(row0, row0 + rows):
            for c in range(col, min(col + w, cells.width)):
                edge = c == col
                cells.put(r, c, "\u00b7" if edge else shade, DARK if edge else fg,
                          BLACK if edge else bg & 7)
        col += w


# ------------------------------------------------------------ the pieces --

def art_title():
    """00-QUILT.ANS: the name in big letters under a moon, over hills and a
    strip of quilt. 22 rows."""
    c = Canvas(WIDTH, 44)
    sky(c, [(0, BLACK), (9, BLACK), (14, BLUE), (25, BLUE), (30, MAGENTA), (35, RED)], 7, 12)
    moon(c, 68, 7.5, 6.5, 3)
    gradient = [WHITE, WHITE, YELLOW, YELLOW, YELLOW, YELLOW, BROWN,
                LRED, LRED, LRED, RED, LMAGENTA, LMAGENTA, MAGENTA]
    big_word(c, "QUILT", 7, 13, gradient)
    for x in range(WIDTH):  # two ridges of hills
        far = int(32 + 2 * math.sin(x / 7.0) + 1.5 * math.sin(x / 3.1))
        near = int(35.5 + 1.5 * math.sin(x / 11.0 + 1.3))
        for y in range(far, 44):
            c.set(x, y, DARK)
        for y in range(near, 44):
            c.set(x, y, GREEN if (x * 7 + y) % 13 else LGREEN)
    cells = c.cells()
    cells.center(14, " an ANSI art archive, one stitch at a time ", WHITE, BLUE)
    patchwork(cells, 19, 3, 11)
    return cells.encode() + sauce("QUILT", "the QUILT makers", "QUILT", "20240501",
                                  tinfo1=80, tinfo2=22)


def art_moon():
    """MOON.ANS: a big moon over the sea, its light on the water. 20 rows."""
    c = Canvas(WIDTH, 40)
    sky(c, [(0, BLACK), (10, BLACK), (24, BLUE)], 21, 22)
    moon(c, 40, 12, 10.5, 5)
    rnd = random.Random(9)
    for y in range(26, 40):  # the sea, with a broken line of light
        for x in range(WIDTH):
            c.set(x, y, BLUE if (x + 2 * y) % 9 else LBLUE)
        spread = 3 + (y - 26)
        for _ in range(6):
            x = 40 + rnd.randint(-spread, spread)
            c.set(x, y, rnd.choice([WHITE, YELLOW, GREY]))
    cells = c.cells()
    cells.text(19, 62, "moonrise", LCYAN, BLUE)
    return cells.encode()


def art_spectrum():
    """SPECTRUM.ANS: every colour, and the shading blocks between them."""
    cells = Cells(WIDTH, 18)
    cells.center(0, "- the sixteen colours and their shades -", WHITE)
    names = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "grey"]
    ramp = "\u2588\u2593\u2592\u2591 "
    for bg in range(8):
        row = 2 + bg
        cells.text(row, 1, "%-8s" % names[bg], GREY)
        col = 10
        for fg in range(16):
            for i, ch in enumerate(ramp[:4]):
                cells.put(row, col + i, ch, fg, bg)
            col += 4
    for i in range(WIDTH):  # a rainbow bar of half blocks
        hue = [RED, LRED, YELLOW, LGREEN, GREEN, LCYAN, CYAN, LBLUE, BLUE, LMAGENTA, MAGENTA]
        top, bottom = hue[(i * len(hue)) // WIDTH], hue[((i + 4) * len(hue)) // WIDTH % len(hue)]
        cells.put(12, i, "\u2580", top, bottom & 7)
        cells.put(13, i, "\u2584", top, bottom & 7)
    cells.center(15, "\u2554" + "\u2550" * 30 + "\u2557", LCYAN)
    cells.center(16, "\u2551  light on dark, dark on light \u2551", LCYAN)
    cells.center(17, "\u255a" + "\u2550" * 30 + "\u255d", LCYAN)
    return cells.encode()


def art_cube():
    """cube|12.ans: a shaded cube. 13 rows."""
    c = Canvas(WIDTH, 26)
    cx, top = 40, 2
    for y in range(26):
        for x in range(WIDTH):
            dx = x - cx
            # top face: a diamond; sides below it
            if abs(dx) / 2.0 + abs(y - (top + 5)) <= 5:
                c.set(x, y, YELLOW if (x + y) % 4 else WHITE)
            elif y > top + 5 and y <= top + 19 - abs(dx) / 2.0 and abs(dx) <= 10:
                if y >= top + 5 + (10 - abs(dx)) / 2.0:
                    c.set(x, y, LRED if dx < 0 else RED)
    cells = c.cells()
    cells.text(12, 33, "a cube, in |12", DARK)
    return cells.encode()


def art_file_id_ans():
    """FILE_ID.ANS of the welcome pack: a small coloured box, 44 wide."""
    cells = Cells(44, 7)
    cells.text(0, 0, "\u2554" + "\u2550" * 42 + "\u2557", LMAGENTA)
    for r in range(1, 6):
        cells.put(r, 0, "\u2551", LMAGENTA)
        cells.put(r, 43, "\u2551", LMAGENTA)
    cells.text(6, 0, "\u255a" + "\u2550" * 42 + "\u255d", LMAGENTA)
    cells.center(1, "\u2580\u2584 QUILT WELCOME PACK \u2584\u2580", YELLOW, width=44)
    cells.center(3, "a title, a moon, a cube and colours", LCYAN, width=44)
    cells.center(4, "drawn by the archive's own generator", GREY, width=44)
    cells.center(5, "[ 2024 ]", LGREEN, width=44)
    return cells.encode()


DIZ_WELCOME = ("QUILT welcome pack (2024)\r\n"
               "plain text pack information\r\n"
               "seven files: title, moon, cube,\r\n"
               "spectrum, readme and pack info\r\n")


def art_tall(rows, seed, palette, label):
    """A ribbon that winds down the screen for `rows` rows, each row marked
    with its number on the right, for the pager."""
    cells = Cells(WIDTH, rows)
    rnd = random.Random(seed)
    for r in range(rows):
        centre = 34 + 22 * math.sin(r / 9.0) + 6 * math.sin(r / 3.7)
        width = 9 + 4 * math.sin(r / 5.0)
        colour = palette[(r // 6) % len(palette)]
        for x in range(int(centre - width), int(centre + width) + 1):
            edge = min(x - (centre - width), (centre + width) - x)
            ch = "\u2588" if edge > 3 else "\u2593" if edge > 2 else "\u2592" if edge > 1 else "\u2591"
            cells.put(r, x, ch, colour)
        if rnd.random() < 0.3:
            cells.put(r, rnd.randrange(0, 66), "\u2219", rnd.choice([GREY, DARK, LCYAN]))
        cells.text(r, 70, "%s %03d" % (label, r + 1), DARK)
    return cells.encode()


def art_panorama():
    """PANORAMA.ANS: 160 columns of mountains, with a SAUCE record that says
    so, a comment block and the end-of-file byte. 12 rows."""
    c = Canvas(160, 24)
    sky(c, [(0, BLUE), (8, BLUE), (14, CYAN)], 33, 8)
    for x in range(160):
        peak = int(9 + 5 * math.sin(x / 13.0) + 3 * math.sin(x / 5.3))
        for y in range(peak, 24):
            snow = y < peak + 2 and peak < 9
            c.set(x, y, WHITE if snow else (DARK if y < 17 else GREEN))
    cells = c.cells()
    cells.text(11, 1, "<- the left 80 columns", YELLOW, BLACK)
    cells.text(11, 120, "the right half ->", YELLOW, BLACK)
    return cells.encode() + sauce("Panorama", "the QUILT makers", "QUILT", "20240501",
                                  tinfo1=160, tinfo2=12,
                                  comments=["Drawn 160 columns wide.",
                                            "An 80-column screen shows its left half."])


def art_small(seed, title, colour):
    """A short framed piece for the older packs."""
    c = Canvas(WIDTH, 24)
    rnd = random.Random(seed)
    sky(c, [(0, BLACK), (12, BLACK), (24, colour & 7)], seed, 12)
    for _ in range(4):
        cx, cy, r = rnd.randint(8, 72), rnd.randint(6, 18), rnd.uniform(3, 6)
        shade = rnd.choice([colour, colour | 8, WHITE])
        c.disc(cx, cy, r, lambda x, y, d, s=shade, rr=r: s if d < rr - 1 else DARK)
    cells = c.cells()
    cells.center(11, " %s " % title, WHITE, BLACK)
    return cells.encode()


def art_sketch(n):
    """SKETCHnn.ANS: one of thirty little patterns, for a long file list."""
    rnd = random.Random(100 + n)
    cells = Cells(WIDTH, 6)
    fg = rnd.choice([LRED, YELLOW, LGREEN, LCYAN, LBLUE, LMAGENTA])
    for r in range(5):
        for x in range(rnd.randrange(10, 70)):
            cells.put(r, x, rnd.choice("\u2591\u2592\u2593\u2588\u2580\u2584 "), fg)
    cells.text(5, 0, "sketch %02d" % n, GREY)
    return cells.encode()


def art_edge(total, title):
    """A short piece padded after its end-of-file byte to exactly `total`
    bytes: only the piece is content, the padding never shows."""
    cells = Cells(WIDTH, 5)
    cells.center(1, title, YELLOW, BLUE)
    cells.center(3, "%d bytes on the archive" % total, GREY)
    head = cells.encode() + b"\x1a"
    return head + b" " * (total - len(head))


def art_motion():
    """SPINNER.ANS: an animation drawn with cursor moves, as it was meant to
    be watched at modem speed: a ball rolls to and fro under a title while a
    spinner turns beside it; the last frame says it is over. About 9 KB."""
    out = ["\x1b[2J\x1b[1;1H\x1b[0;1;33m", "\x1b[2;30HQUILT in motion",
           "\x1b[0;36m\x1b[4;5H" + "\u2550" * 72, "\x1b[12;5H" + "\u2550" * 72]
    spinner = "|/-\\"
    step = 0
    for lap in range(4):
        colour = [LRED, YELLOW, LGREEN, LCYAN][lap]
        xs = range(6, 76) if lap % 2 == 0 else range(75, 5, -1)
        for x in xs:
            back = x - 1 if lap % 2 == 0 else x + 1
            out.append("\x1b[8;%dH\x1b[0m \x1b[8;%dH\x1b[0;%d;%dmO" % (
                back, x, 1 if colour >= 8 else 0, 30 + (colour & 7)))
            out.append("\x1b[s\x1b[10;40H\x1b[0;37m%s\x1b[u" % spinner[step % 4])
            step += 1
    out.append("\x1b[10;40H\x1b[0;1;37m*\x1b[14;33H\x1b[0;1;35m- the end -\x1b[0m\r\n")
    return "".join(out).encode("cp437") + sauce("QUILT in motion", "the QUILT makers", "QUILT",
                                              "20240501", tinfo1=80, tinfo2=14, filetype=2)


def art_dawn():
    """DAWN.ANS: a short piece to flip from."""
    return art_small(21, "dawn", YELLOW)

# --------------------------------------------- art as today's editors save it --

def art_icefloe():
    """ICEFLOE.ANS: an aurora over ice floes, drawn on bright backgrounds: its
    SAUCE record asks for iCE colours (TFlags bit 0), so the blink bit of its
    cells means a bright background. 20 rows."""
    c = Canvas(WIDTH, 40)
    for y in range(40):
        for x in range(WIDTH):
            c.set(x, y, dither(y, x, 2, 22, BLACK, BLUE))
    rnd = random.Random(41)
    for _ in range(30):
        c.set(rnd.randrange(WIDTH), rnd.randrange(12), rnd.choice([WHITE, LCYAN, GREY]))
    for x in range(WIDTH):  # the aurora: a curtain that sways
        top = 5 + 3 * math.sin(x / 9.0) + 1.5 * math.sin(x / 3.3)
        for y in range(int(top), int(top) + 10):
            level = (y - top) / 10.0
            colour = LGREEN if level < 0.4 else LCYAN if level < 0.75 else CYAN
            if rnd.random() < 0.85 - level * 0.4:
                c.set(x, y, colour)
    for y in range(25, 40):  # the sea
        for x in range(WIDTH):
            c.set(x, y, BLUE if (x + 2 * y) % 11 else LBLUE)
    for fx, fy, fw, fh in [(8, 28, 14, 4), (30, 31, 20, 5), (58, 27, 12, 3), (66, 34, 10, 3),
                           (2, 36, 9, 2)]:
        for y in range(fy, fy + fh):
            inset = (y - fy) // 2
            for x in range(fx + inset, fx + fw - inset):
                edge = y == fy + fh - 1 or x in (fx + inset, fx + fw - inset - 1)
                c.set(x, y, CYAN if edge else (WHITE if (x + y) % 5 else LCYAN))
    cells = c.cells(ice=True)
    cells.center(19, " floes under the aurora ", BLUE, WHITE)
    return cells.encode() + sauce("Ice Floes", "the QUILT makers", "QUILT", "20240501",
                                  tinfo2=20, tflags=1)


def cube(r, g, b):
    """A colour of the 256-colour palette's 6x6x6 cube, levels 0-5."""
    return 16 + 36 * r + 6 * g + b


def art_dusk256():
    """DUSK256.ANS: a dusk over the sea in the 256-colour palette (SGR 38;5
    and 48;5, half blocks), its title in 24-bit colour (38;2). The door shows
    the nearest PC colours. 18 rows."""
    height = 34
    stops = [(0, (0, 0, 1)), (8, (1, 0, 2)), (15, (3, 1, 2)), (21, (5, 2, 1)), (24, (5, 4, 1))]
    px = [[0] * WIDTH for _ in range(height)]
    for y in range(height):
        for x in range(WIDTH):
            if y >= 25:  # the sea, a grey ramp with the sun's path on it
                px[y][x] = 232 + min(23, 6 + (y - 25) + (x * 7 + y * 3) % 5)
                if abs(x - 40) < 2 + (y - 25) and (x + y) % 3 == 0:
                    px[y][x] = cube(5, 4, 1)
                continue
            (ya, ca), (yb, cb) = stops[0], stops[-1]
            for (y0, c0), (y1, c1) in zip(stops, stops[1:]):
                if y0 <= y <= y1:
                    (ya, ca), (yb, cb) = (y0, c0), (y1, c1)
            t = 0 if yb == ya else min(1.0, max(0.0, (y - ya) / float(yb - ya)))
            px[y][x] = cube(*[int(round(a + (b - a) * t)) for a, b in zip(ca, cb)])
            if math.hypot(x - 40, (y - 22) * 2) < 9:  # the sun, half set
                px[y][x] = cube(5, 5, 2) if y < 20 else cube(5, 3, 0)
    out = []
    for row in range(height // 2):
        last = None
        for x in range(WIDTH):
            want = (px[2 * row][x], px[2 * row + 1][x])
            if want != last:
                out.append("\x1b[38;5;%d;48;5;%dm" % want)
                last = want
            out.append("\u2580")
        out.append("\x1b[0m")  # a full row: the cursor is on the next one
    title = "dusk, in two hundred and fifty-six colours"
    out.append("\x1b[%dC\x1b[38;2;255;180;80m%s\x1b[0m\r\n" % ((WIDTH - len(title)) // 2, title))
    return "".join(out).encode("cp437") + sauce("Dusk", "the QUILT makers", "QUILT", "20240501",
                                                tinfo2=18)


def art_palette():
    """PALETTE.ANS: a neon sign in a palette of its own. The file sets the
    terminal's window title and its 16 colours with OSC strings (ended by BEL
    and by ESC \), links its last line (OSC 8) and resets the palette at the
    end; a viewer shows none of them. 10 rows."""
    neon = [(0, 0, 0), (255, 40, 120), (40, 255, 160), (255, 200, 40), (40, 120, 255),
            (200, 60, 255), (40, 230, 255), (210, 210, 220)]
    bright = [tuple(min(255, v + 60) for v in colour) for colour in neon]
    head = "\x1b]0;PALETTE.ANS - neon\x07"
    for i, (r, g, b) in enumerate(neon + bright):
        head += "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\" % (i, r, g, b)
    cells = Cells(WIDTH, 9)
    cells.center(0, "\u2554" + "\u2550" * 38 + "\u2557", LMAGENTA)
    for r in range(1, 6):
        cells.put(r, 20, "\u2551", LMAGENTA)
        cells.put(r, 59, "\u2551", LMAGENTA)
    cells.center(6, "\u255a" + "\u2550" * 38 + "\u255d", LMAGENTA)
    cells.center(2, "O P E N   L A T E", LCYAN)
    cells.center(4, "\u2580\u2584 noodles \u2219 tea \u2219 art \u2584\u2580", YELLOW)
    body = cells.encode().decode("cp437")
    link = ("\x1b]8;;https://example.org/neon\x1b\\\x1b[0;1;36m%s\x1b]8;;\x1b\\\x1b[0m\r\n"
            % "a sign with a palette of its own".center(WIDTH).rstrip())
    tail = "\x1b]104\x07"
    return ((head + body + link + tail).encode("cp437") +
            sauce("Open Late", "the QUILT makers", "QUILT", "20240501", tinfo2=10))


def art_skyline():
    """SKYLINE.ANS: a city at night, every row 80 columns full and followed
    by CR LF ESC[A, as some editors save it (the terminal has already moved
    to the next row; CR LF ESC[A leaves it there). 16 rows."""
    c = Canvas(WIDTH, 32)
    sky(c, [(0, BLACK), (10, BLACK), (20, BLUE), (32, MAGENTA)], 51, 10)
    rnd = random.Random(52)
    x = 0
    while x < WIDTH:
        w, top = rnd.randint(4, 9), rnd.randint(10, 24)
        for bx in range(x, min(x + w, WIDTH)):
            for y in range(top, 32):
                lit = (bx - x) % 2 == 1 and y % 3 == 1 and rnd.random() < 0.45
                c.set(bx, y, YELLOW if lit else DARK)
        x += w + rnd.randint(0, 1)
    moon(c, 66, 5, 3.5, 9)
    cells = c.cells()
    return cells.encode(full_row_end="\r\n\x1b[A") + sauce(
        "Skyline", "the QUILT makers", "QUILT", "20240501", tinfo2=16)


def sauce(title, author, group, date, tinfo1=80, tinfo2=0, comments=(), filetype=1, tflags=0):
    """End-of-file byte, optional COMNT block and a SAUCE00 record of DataType
    1 (character), FileType 1 (ANSI) or 2 (an animation); tflags bit 0 asks
    for iCE colours."""
    def field(text, size):
        return text.encode("cp437")[:size].ljust(size, b" ")
    record = (b"SAUCE00" + field(title, 35) + field(author, 20) + field(group, 20) +
              date.encode("ascii")[:8] + struct.pack("<I", 0) + bytes([1, filetype]) +
              struct.pack("<HHHH", tinfo1, tinfo2, 0, 0) + bytes([len(comments), tflags]) +
              b"IBM VGA".ljust(22, b"\0"))
    assert len(record) == 128
    block = b"COMNT" + b"".join(field(line, 64) for line in comments) if comments else b""
    return b"\x1a" + block + record


def png(width, height, pixel):
    """A truecolour PNG, pixel(x, y) -> (r, g, b)."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                   for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def quilt_png():
    colours = [(200, 40, 60), (240, 200, 60), (60, 160, 90), (60, 120, 200), (160, 70, 180)]
    return png(48, 48, lambda x, y: colours[(x // 12 + y // 12 * 2) % len(colours)]
               if (x % 12) and (y % 12) else (250, 250, 240))


def zip_bytes(members):
    from io import BytesIO
    buf = BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            z.writestr(zipfile.ZipInfo(name, date_time=(2024, 5, 1, 12, 0, 0)), data)
    return buf.getvalue()


def binary_data():
    """NUL bytes early on and no ESC at all: not something to show."""
    rnd = random.Random(77)
    body = bytes(rnd.choice([b for b in range(256) if b not in (0x1A, 0x1B)])
                 for _ in range(3000))
    return b"QDAT\0\0\0\x01" + body


README = ("QUILT sample archive\r\n"
          "====================\r\n\r\n"
          "Everything here was drawn by demo/make_archive.py.\r\n"
          "Browse the years, open a pack, press Enter on a file\r\n"
          "to see it, and I for the pack's information.\r\n")

NOTES = ("       .-.\r\n"
         "      (   )    notes from a tall pack\r\n"
         "       '-'\r\n"
         "   RIBBON.ANS   100 rows, for the pager\r\n"
         "   ABYSS.ANS    200 rows, deeper still\r\n"
         "   PANORAMA.ANS 160 columns wide\r\n")


# ------------------------------------------------------------ the archive --

def archive_plan():
    """(path under pack/, bytes or None for a directory, role or None)."""
    raw = lambda year, pack: "%s/%s/raw/" % (year, pack)
    welcome, tall, odd = raw(2024, "quilt-welcome"), raw(2024, "tall-tales"), raw(2024, "unshowables")
    flip = raw(2024, "zoetrope")
    studio = raw(2024, "studio-nights")
    plan = [
        ("1999.txt", b"Not a year: a file in /pack.\r\n", "pack_file"),
        ("mist/fog/raw/FOG.ANS", art_small(1, "fog", GREY), "not_a_year"),
        (welcome + "00-QUILT.ANS", art_title(), "title"),
        (welcome + "MOON.ANS", art_moon(), "short_art"),
        (welcome + "SPECTRUM.ANS", art_spectrum(), "spectrum"),
        (welcome + "cube|12.ans", art_cube(), "pipe_name"),
        (welcome + "FILE_ID.ANS", art_file_id_ans(), "file_id_ans"),
        (welcome + "FILE_ID.DIZ", DIZ_WELCOME.encode("cp437"), "file_id_diz"),
        (welcome + "README.TXT", README.encode("cp437"), "text"),
        (tall + "RIBBON.ANS", art_tall(100, 5, [LRED, YELLOW, LGREEN, LCYAN, LBLUE, LMAGENTA], "line"), "tall100"),
        (tall + "ABYSS.ANS", art_tall(200, 6, [LCYAN, CYAN, LBLUE, BLUE, MAGENTA, DARK], "depth"), "tall200"),
        (tall + "PANORAMA.ANS", art_panorama(), "wide160"),
        (tall + "NOTES.ASC", NOTES.encode("cp437"), "ascii"),
        (tall + "FILE_ID.DIZ", b"Tall tales: art taller and wider\r\nthan one screen.\r\n", None),
        (flip + "DAWN.ANS", art_dawn(), "flip_first"),
        (flip + "FILM.GIF", b"GIF89a" + bytes(64), "flip_unshowable"),
        (flip + "SPINNER.ANS", art_motion(), "animation"),
        (flip + "TOWER.ANS", art_tall(40, 8, [LBLUE, LCYAN, WHITE], "floor"), "flip_last"),
        (studio + "DUSK256.ANS", art_dusk256(), "colours256"),
        (studio + "ICEFLOE.ANS", art_icefloe(), "ice"),
        (studio + "PALETTE.ANS", art_palette(), "osc"),
        (studio + "SKYLINE.ANS", art_skyline(), "idiom"),
        (studio + "FILE_ID.DIZ", b"Studio nights: art as today's editors\r\nsave it: iCE colours, 256 colours,\r\n"
         b"OSC strings, CR LF ESC[A.\r\n", None),
        (odd + "(incomplete).ans", art_small(2, "unfinished", RED), "incomplete"),
        (odd + "BIG.ANS", art_edge(SIZE_LIMIT + 1, "one byte too many"), "too_big"),
        (odd + "EDGE.ANS", art_edge(SIZE_LIMIT, "exactly at the limit"), "at_limit"),
        (odd + "DATA.DAT", binary_data(), "binary"),
        (odd + "LOGO.PNG", quilt_png(), "picture"),
        (odd + "ART #1|2.PNG", quilt_png(), "web_escapes"),
        (odd + "PACK.ZIP", zip_bytes([("README.TXT", README.encode("cp437"))]), "zip"),
        (odd + "extras/", None, "subdir"),
        (odd + "extras/INSIDE.ANS", art_small(3, "inside", GREEN), None),
        ("1996/sketchbook-96/raw/FILE_ID.DIZ", b"Thirty sketches from 1996.\r\n", None),
        ("1997/blocktober-97/raw/FILE_ID.DIZ", b"Blocktober: three block pieces.\r\n", None),
        ("1997/blocktober-97/raw/BLOCK1.ANS", art_small(11, "block one", LRED), None),
        ("1997/blocktober-97/raw/BLOCK2.ANS", art_small(12, "block two", YELLOW), None),
        ("1997/blocktober-97/raw/BLOCK3.ANS", art_small(13, "block three", LGREEN), None),
        ("1997/neon-harbour/raw/FILE_ID.DIZ", b"Neon harbour: lights on the water.\r\n", None),
        ("1997/neon-harbour/raw/HARBOUR.ANS", art_small(14, "harbour", LCYAN), None),
        ("1997/neon-harbour/raw/LIGHTS.ANS", art_small(15, "lights", LMAGENTA), None),
        ("1997/paper-lanterns/raw/FILE_ID.DIZ", b"Paper lanterns.\r\n", None),
        ("1997/paper-lanterns/raw/LANTERN.ANS", art_small(16, "lantern", YELLOW), None),
        ("9999/time-capsule/raw/HELLO.ANS", art_small(17, "hello from 9999", LBLUE), "far_future"),
    ]
    for n in range(1, 31):
        plan.append(("1996/sketchbook-96/raw/SKETCH%02d.ANS" % n, art_sketch(n), None))
    return plan


def sort_key(name):
    """The door's order: bytes compared after folding A-Z to a-z."""
    return name.encode("latin-1").lower()


def file_time(rel):
    year = rel.split("/", 1)[0]
    year = int(year) if year.isdigit() and 1980 <= int(year) <= 2099 else 2024
    return calendar.timegm((year, 5, 1, 12, 0, 0))


def write_archive(dest):
    pack = os.path.join(dest, "pack")
    if os.path.isdir(pack):
        shutil.rmtree(pack)
    os.makedirs(pack)
    roles = {}
    for rel, data, role in archive_plan():
        path = os.path.join(pack, rel)
        if data is None:
            os.makedirs(path, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        if role:
            parts = rel.rstrip("/").split("/")
            entry = {"path": "/pack/" + rel.rstrip("/")}
            if len(parts) == 4 and parts[2] == "raw":
                entry.update(year=parts[0], pack=parts[1], name=parts[3])
                if data is not None:
                    entry["size"] = len(data)
            roles[role] = entry
    for root, dirs, files in os.walk(pack, topdown=False):  # fixed times, dirs last
        for name in files + dirs:
            full = os.path.join(root, name)
            t = file_time(os.path.relpath(full, pack))
            os.utime(full, (t, t))
    manifest = build_manifest(pack, roles)
    with open(os.path.join(dest, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
    return manifest


def build_manifest(pack, roles):
    """What the door should show at each level, in its order."""
    top = sorted(os.listdir(pack), key=sort_key)
    years = [n for n in top if os.path.isdir(os.path.join(pack, n)) and n[:1].isdigit()]
    initial = len(years) - 1
    while initial > 0 and int("".join(ch for ch in years[initial] if ch.isdigit()) or 0) > 2100:
        initial -= 1
    packs, files = {}, {}
    for year in years:
        packs[year] = sorted(os.listdir(os.path.join(pack, year)), key=sort_key)
        for name in packs[year]:
            raw = os.path.join(pack, year, name, "raw")
            entries = sorted(os.listdir(raw), key=sort_key) if os.path.isdir(raw) else []
            files[year + "/" + name] = [
                {"name": e, "size": os.path.getsize(os.path.join(raw, e))}
                for e in entries
                if os.path.isfile(os.path.join(raw, e)) and not e.startswith("(")]
    return {"top": top, "years": years, "initial_year": years[initial] if years else None,
            "packs": packs, "files": files, "roles": roles}


def main(argv):
    parser = argparse.ArgumentParser(description="Write the QUILT sample art archive.")
    parser.add_argument("dest", help="folder to write pack/ and manifest.json into")
    parser.add_argument("--list", action="store_true", help="print the manifest afterwards")
    args = parser.parse_args(argv)
    manifest = write_archive(args.dest)
    if args.list:
        json.dump(manifest, sys.stdout, indent=1, sort_keys=True)
        sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
