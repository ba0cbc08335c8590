// render_row's bytes, and art_view sessions driven by scripted keys: the
// footers drawn, the screens cleared, the notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "term/messages.h"
#include "term/output.h"
#include "tests/support/test_kit.h"
#include "viewer/pager.h"
#include "viewer/playback.h"

namespace {

const char* const ADDRESS = "http://localhost/pack/1996/ACID/MOON.ANS";

// One step of a script: a character, a PC scan code, a pause in typing, or
// a new screen height reported by the terminal.
struct Key {
    enum Kind { CHAR, SCAN, PAUSE, RESIZE } kind;
    int code;
};
const Key UP{Key::SCAN, 72}, DOWN{Key::SCAN, 80}, PGUP{Key::SCAN, 73}, PGDN{Key::SCAN, 81},
    HOME{Key::SCAN, 71}, END{Key::SCAN, 79}, LEFT{Key::SCAN, 75}, RIGHT{Key::SCAN, 77},
    PAUSE{Key::PAUSE, 0};
Key ch(char c) {
    return {Key::CHAR, static_cast<unsigned char>(c)};
}
Key resize(int rows) {
    return {Key::RESIZE, rows};
}

void script(const std::vector<Key>& keys) {
    for (const Key& k : keys) {
        if (k.kind == Key::CHAR) {
            test_kit_type(std::string(1, static_cast<char>(k.code)));
        } else if (k.kind == Key::SCAN) {
            test_kit_type_scan(k.code);
        } else if (k.kind == Key::RESIZE) {
            test_kit_resize(k.code);
        } else {
            test_kit_pause();
        }
    }
}

// A SAUCE record of character art (data type 1) with its Ctrl-Z in front.
struct Sauce {
    int width = 0;
    int tflags = 0; // bit 0: iCE colours
    std::string title, author, group, date;
};
std::string sauce(const Sauce& s) {
    std::string record(128, '\0');
    record.replace(0, 7, "SAUCE00");
    record.replace(7, s.title.size(), s.title);
    record.replace(42, s.author.size(), s.author);
    record.replace(62, s.group.size(), s.group);
    record.replace(82, s.date.size(), s.date);
    record[94] = 1;
    record[96] = static_cast<char>(s.width & 0xFF);
    record[97] = static_cast<char>(s.width >> 8);
    record[105] = static_cast<char>(s.tflags);
    return "\x1a" + record;
}

// An art of `rows` rows, "row N" on each, optionally with a SAUCE record.
std::string art(int rows, int sauce_width = 0, int columns = 0) {
    std::string out;
    for (int r = 1; r <= rows; ++r) {
        std::string line = "row " + std::to_string(r);
        if (columns > 0) {
            line = std::string(80, 'A') + std::string(static_cast<size_t>(columns) - 80, 'B');
        }
        out += line + "\r\n";
    }
    if (sauce_width > 0) {
        out += sauce(Sauce{sauce_width, 0, "", "", "", ""});
    }
    return out;
}

int64_t frozen_clock() {
    return 5000;
}

// How a view is run: the caller's terminal, and what the test learns back.
struct ViewRun {
    const char* address = ADDRESS;
    ViewNeighbours neighbours = {};
    int screen_rows = 25;
    ViewExit* exit = nullptr; // gets how the view ended
    bool utf8 = false;        // the caller's charset
    std::string left_pending; // bytes still pending when the view returns
};

// Runs art_view with the keys scripted. Returns what the caller was sent up
// to its last key; the bytes still pending when the view returns (they go
// out with the next screen) must be exactly run.left_pending.
std::string view_with(const std::string& file, const std::vector<Key>& keys, const ViewRun& run) {
    test_kit_reset();
    test_kit_set_screen_size(80, run.screen_rows);
    test_kit().output_utf8 = run.utf8;
    playback_set_clock(frozen_clock);
    script(keys);
    ViewExit how = art_view(reinterpret_cast<const uint8_t*>(file.data()),
                            static_cast<int32_t>(file.size()), run.address, run.neighbours);
    playback_set_clock(nullptr);
    if (run.exit != nullptr) {
        *run.exit = how;
    }
    EXPECT_TRUE(test_kit().script.empty()) << "keys left unread";
    std::string out = test_kit_take_output();
    term_flush();
    EXPECT_EQ(test_kit_take_output(), run.left_pending) << "drawing left unflushed";
    return out;
}

// A view on a screen of screen_rows rows; *exit (when given) gets how it ended.
std::string view(const std::string& file, const std::vector<Key>& keys,
                 const char* address = ADDRESS, ViewNeighbours neighbours = {},
                 int screen_rows = 25, ViewExit* exit = nullptr) {
    ViewRun run;
    run.address = address;
    run.neighbours = neighbours;
    run.screen_rows = screen_rows;
    run.exit = exit;
    return view_with(file, keys, run);
}

std::vector<std::string> footers(const std::string& output) {
    std::vector<std::string> found;
    std::regex footer("\x1b\\[0;37;40m([0-9]+-[0-9]+) of ([0-9]+)"); // after the help's |07
    for (auto it = std::sregex_iterator(output.begin(), output.end(), footer);
         it != std::sregex_iterator(); ++it) {
        found.push_back(it->str(1));
    }
    return found;
}

int count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

// The rule under the pager's window, on screen row `row`.
std::string rule_at(int row) {
    return "\x1b[" + std::to_string(row) + ";1H\x1b[0;1;30;40m" + std::string(79, '\xC4');
}

std::vector<Key> times(int n, Key key) {
    return std::vector<Key>(static_cast<size_t>(n), key);
}
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RenderRow, Bytes) {
    const std::string spaces(80, ' ');
    struct {
        const char* name;
        std::vector<uint16_t> cells; // row 0, the rest blank
        int32_t row;
        std::string expected;
        bool utf8 = false; // the caller's charset
        int32_t ice = 0;   // the grid's iCE flag
    } cases[] = {
        {"light grey on black", std::vector<uint16_t>(80, 0x0761), 0,
         "\x1b[0;37;40m" + std::string(80, 'a')},
        {"bold yellow on blue", {0x4B41}, 0, "\x1b[0;1;33;44mA\x1b[0;37;40m" + spaces.substr(1)},
        {"blink", {0x8741}, 0, "\x1b[0;5;37;40mA\x1b[0;37;40m" + spaces.substr(1)},
        {"bold and blink", {0x8F41}, 0, "\x1b[0;1;5;37;40mA\x1b[0;37;40m" + spaces.substr(1)},
        {"bytes 1 and 255 as spaces in their colours",
         {0x4B01, 0x4BFF, 0x4B7F},
         0,
         "\x1b[0;1;33;44m  \x7f\x1b[0;37;40m" + spaces.substr(3)},
        {"one sequence per change",
         {0x1F41, 0x1F42, 0x0743, 0x1F44},
         0,
         "\x1b[0;1;37;41mAB\x1b[0;37;40mC\x1b[0;1;37;41mD\x1b[0;37;40m" + spaces.substr(4)},
        {"row beyond the grid", {0x4B41}, 1, "\x1b[0;37;40m" + spaces},
        {"negative row", {0x4B41}, -1, "\x1b[0;37;40m" + spaces},
        {"CP437 iCE: blink as sent, the terminal's mode brightens it",
         {0xCB41},
         0,
         "\x1b[0;1;5;33;44mA\x1b[0;37;40m" + spaces.substr(1),
         false,
         1},
        {"UTF-8: bright foreground as 90-97, blink kept",
         {0x4B41, 0x8F42},
         0,
         "\x1b[0;93;44mA\x1b[0;5;97;40mB\x1b[0;37;40m" + spaces.substr(2),
         true},
        {"UTF-8 iCE: bright background as 100-107, no blink",
         {0xCB41, 0xF042},
         0,
         "\x1b[0;93;104mA\x1b[0;30;107mB\x1b[0;37;40m" + spaces.substr(2),
         true,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        test_kit().output_utf8 = c.utf8;
        CellGrid grid = grid_make(80);
        grid.ice = c.ice;
        uint16_t* row = grid_row(&grid, 0);
        for (size_t i = 0; i < c.cells.size(); ++i) {
            row[i] = c.cells[i];
        }
        render_row(&grid, c.row);
        term_flush();
        EXPECT_EQ(test_kit_take_output(), c.expected);
        grid_free(&grid);
    }
}

TEST(RenderRow, WindowOfAWideGrid) {
    std::string letters;
    for (int c = 0; c < 132; ++c) {
        letters.push_back(static_cast<char>('a' + c % 26));
    }
    struct {
        int32_t left;
        std::string shown;
    } cases[] = {
        {0, letters.substr(0, 80)},
        {52, letters.substr(52, 80)},
        {60, letters.substr(60) + std::string(8, ' ')}, // past the grid: blank
        {-8, std::string(8, ' ') + letters.substr(0, 72)},
    };
    CellGrid grid = grid_make(132);
    uint16_t* row = grid_row(&grid, 0);
    for (int c = 0; c < 132; ++c) {
        row[c] = static_cast<uint16_t>(0x0200 | static_cast<unsigned char>(letters[c]));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        test_kit_reset();
        render_row(&grid, 0, c.left);
        term_flush();
        std::string out = test_kit_take_output();
        out = std::regex_replace(out, std::regex("\x1b\\[[0-9;]*m"), "");
        EXPECT_EQ(out, c.shown);
    }
    grid_free(&grid);
}

TEST(Pager, Sessions) {
    const std::vector<Key> leave = {ch('q'), ch('x')}; // q, then the end screen's key
    struct {
        const char* name;
        int rows;
        std::vector<Key> keys;
        std::vector<std::string> footers;
    } cases[] = {
        {"24 rows: the top is 0 or 1",
         24,
         std::vector<Key>{DOWN, PAUSE, DOWN, PAUSE} + leave,
         {"1-23", "2-24"}},
        {"100 rows: PgDn, End, Home, space",
         100,
         std::vector<Key>{PGDN, PAUSE, END, PAUSE, HOME, PAUSE, ch(' '), PAUSE} + leave,
         {"1-23", "23-45", "78-100", "1-23", "23-45"}},
        {"30 rows: a second PgDn draws nothing",
         30,
         std::vector<Key>{PGDN, PAUSE, PGDN, PAUSE} + leave,
         {"1-23", "8-30"}},
        {"Up at the top and Down at the end draw nothing",
         30,
         std::vector<Key>{UP, PAUSE, END, PAUSE, DOWN, PAUSE} + leave,
         {"1-23", "8-30"}},
        {"PgUp and Down typed ahead", 100, std::vector<Key>{PGUP, DOWN, PAUSE} + leave, {"1-23"}},
        {"PgUp and Down one at a time",
         100,
         std::vector<Key>{PGUP, PAUSE, DOWN, PAUSE} + leave,
         {"1-23", "2-24"}},
        {"fifty Downs typed ahead",
         200,
         times(50, DOWN) + std::vector<Key>{PAUSE} + leave,
         {"1-23", "42-64", "51-73"}},
        {"other keys count against the batch",
         200,
         times(41, ch('z')) + std::vector<Key>{DOWN, PAUSE} + leave,
         {"1-23", "2-24"}},
        {"Left and Right on 80 columns, and Insert, do nothing",
         100,
         std::vector<Key>{LEFT, PAUSE, RIGHT, PAUSE, {Key::SCAN, 82}, PAUSE} + leave,
         {"1-23"}},
        {"a leaving key inside a batch does not draw",
         100,
         std::vector<Key>{DOWN, DOWN, ch('q'), ch('x')},
         {"1-23"}},
        {"Q leaves", 100, {ch('Q'), ch('x')}, {"1-23"}},
        {"Esc leaves", 100, {ch(27), ch('x')}, {"1-23"}},
        {"Enter leaves", 100, {ch('\r'), ch('x')}, {"1-23"}},
        {"the end screen takes a navigation key", 100, {ch('q'), UP}, {"1-23"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = view(art(c.rows), c.keys);
        for (std::string& f : footers(out)) {
            EXPECT_EQ(out.find(f + " of " + std::to_string(c.rows)) != std::string::npos, true);
        }
        EXPECT_EQ(footers(out), c.footers);
        // The first clear and the end screen's: drawing never clears.
        EXPECT_EQ(count(out, "\x1b[2J"), 2);
        EXPECT_EQ(count(out, "\x1b[24;1H"), static_cast<int>(c.footers.size()));
        EXPECT_NE(out.find("See it on the web: "), std::string::npos);
        const std::string enter = "[\x1b[0;1;37;40mEnter\x1b[0;1;30;40m]";
        EXPECT_EQ(out.substr(out.size() - enter.size()), enter);
        EXPECT_EQ(count(out, "columns wide"), 0);
    }
}

// Art `width` columns wide (SAUCE) and `rows` high whose every row is the
// same run of letters, no window of 80 like another; rows are filled to the
// width, no CR LF, so they wrap on their own.
struct WideArt {
    std::string row;
    std::string file;
};
WideArt wide_art(int rows, int width) {
    WideArt art;
    uint32_t seed = 12345;
    for (int c = 0; c < width; ++c) {
        seed = seed * 1103515245u + 12345u;
        art.row.push_back(static_cast<char>('a' + (seed >> 16) % 26));
    }
    for (int r = 0; r < rows; ++r) {
        art.file += art.row;
    }
    art.file += sauce(Sauce{width, 0, "", "", "", ""});
    return art;
}

// The window's left column in each drawing of screen row 1: the 80 bytes
// shown there, found in the art's row.
std::vector<int> window_lefts(const std::string& output, const std::string& art_row) {
    std::vector<int> lefts;
    const std::string row_one = "\x1b[1;1H\x1b[0;";
    for (size_t at = output.find(row_one); at != std::string::npos;
         at = output.find(row_one, at + 1)) {
        std::string shown;
        for (size_t i = at + row_one.size() - 4; i < output.size() && shown.size() < 80; ++i) {
            if (output[i] == '\x1b') {
                i = output.find('m', i);
            } else {
                shown.push_back(output[i]);
            }
        }
        size_t left = art_row.find(shown);
        if (left != std::string::npos) { // else the end screen's first line
            lefts.push_back(static_cast<int>(left));
        }
    }
    return lefts;
}

TEST(Sideways, WindowMovesByEightWithinTheArt) {
    const std::vector<Key> leave = {ch('q'), ch('x')};
    const std::vector<Key> step = {RIGHT, PAUSE};
    struct {
        const char* name;
        int rows, width;
        std::vector<Key> keys;
        std::vector<int> lefts; // of each drawing
        std::vector<std::string> footers;
    } cases[] = {
        {"pager: Right three times", 30, 160, step + step + step + leave, {0, 8, 16, 24}, {}},
        {"pager: Right three times typed ahead",
         30,
         160,
         std::vector<Key>{RIGHT, RIGHT, RIGHT, PAUSE} + leave,
         {0, 24},
         {}},
        {"pager: stops at the art's width",
         30,
         160,
         times(12, RIGHT) + std::vector<Key>{PAUSE, RIGHT, PAUSE} + leave,
         {0, 80},
         {}},
        {"pager: Left back to 0, and no further",
         30,
         160,
         step + step + step + times(3, LEFT) + std::vector<Key>{PAUSE, LEFT, PAUSE} + leave,
         {0, 8, 16, 24, 0},
         {}},
        {"pager: a short last step at 132 columns",
         30,
         132,
         times(7, RIGHT) + std::vector<Key>{PAUSE} + leave,
         {0, 52},
         {}},
        {"pager: Home and End act on rows",
         30,
         160,
         step + std::vector<Key>{END, PAUSE, HOME, PAUSE} + leave,
         {0, 8, 8, 8},
         {"1-23", "1-23", "8-30", "1-23"}},
        {"pager: down and sideways in one batch draw once",
         30,
         160,
         std::vector<Key>{DOWN, RIGHT, PAUSE} + leave,
         {0, 8},
         {"1-23", "2-24"}},
        {"short view: Right twice",
         10,
         160,
         step + step + std::vector<Key>{ch('x')},
         {0, 8, 16},
         {}},
        {"short view: typed ahead, then R draws the moved window",
         10,
         160,
         std::vector<Key>{RIGHT, RIGHT, ch('R'), ch('x')},
         {0, 16},
         {}},
        {"short view: a leaving key in the batch does not draw",
         10,
         160,
         std::vector<Key>{RIGHT, ch('x')},
         {0},
         {}},
        {"short view: Left at 0 draws nothing", 10, 160, {LEFT, PAUSE, ch('x')}, {0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WideArt art = wide_art(c.rows, c.width);
        std::string out = view(art.file, c.keys);
        EXPECT_EQ(window_lefts(out, art.row), c.lefts);
        if (!c.footers.empty()) {
            EXPECT_EQ(footers(out), c.footers);
        }
        if (c.rows > PAGER_WINDOW_ROWS) {
            EXPECT_EQ(count(out, "\x1b[2J"), 2) << "the pager moved by clearing";
        }
    }
}

TEST(Sideways, ShortViewHelpFollowsTheWindow) {
    WideArt art = wide_art(5, 160);
    std::string out = view(art.file, times(20, RIGHT) + std::vector<Key>{PAUSE, ch('x')});
    EXPECT_NE(out.find("Left/Right\x1b[0;1;30;40m columns 1-80 of 160\r\n"), std::string::npos);
    EXPECT_NE(out.find("Left/Right\x1b[0;1;30;40m columns 81-160 of 160\r\n"), std::string::npos);
    current_language = LANG_SPANISH;
    out = view(art.file, {ch('x')});
    current_language = LANG_ENGLISH;
    EXPECT_NE(out.find("Izq/Der\x1b[0;1;30;40m columnas 1-80 de 160\r\n"), std::string::npos);
}

TEST(IceColours, ModeAndRenditionsByCharset) {
    const std::string blink_row = "\x1b[1;5;33;44mAB\x1b[0m\r\n";
    const std::string ice_sauce = sauce(Sauce{80, 1, "", "", "", ""});
    const std::string ice_on = "\x1b[?33h", ice_off = "\x1b[?33l";
    struct {
        const char* name;
        std::string file;
        std::vector<Key> keys;
        bool utf8;
        bool mode;             // ESC[?33h before the art, ESC[?33l after it
        std::string rendition; // the blink row's colours as sent
    } cases[] = {
        {"CP437, short view, iCE from SAUCE",
         blink_row + ice_sauce,
         {ch('x')},
         false,
         true,
         "\x1b[0;1;5;33;44mAB"},
        {"CP437, pager, iCE from SAUCE",
         blink_row + art(30) + ice_sauce,
         {ch('q'), ch('x')},
         false,
         true,
         "\x1b[0;1;5;33;44mAB"},
        {"CP437, iCE asked for by the content",
         "\x1b[?33h" + blink_row,
         {ch('r'), ch('x')},
         false,
         true,
         "\x1b[0;1;5;33;44mAB"},
        {"CP437 without iCE", blink_row, {ch('x')}, false, false, "\x1b[0;1;5;33;44mAB"},
        {"UTF-8, iCE: bright background, no blink",
         blink_row + ice_sauce,
         {ch('x')},
         true,
         false,
         "\x1b[0;93;104mAB"},
        {"UTF-8, pager, iCE",
         blink_row + art(30) + ice_sauce,
         {ch('q'), ch('x')},
         true,
         false,
         "\x1b[0;93;104mAB"},
        {"UTF-8 without iCE: blink stays", blink_row, {ch('x')}, true, false, "\x1b[0;5;93;44mAB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewRun run;
        run.utf8 = c.utf8;
        run.left_pending = c.mode ? ice_off : "";
        std::string out = view_with(c.file, c.keys, run);
        EXPECT_EQ(count(out, ice_on), c.mode ? 1 : 0);
        EXPECT_EQ(count(out, ice_off), 0) << "iCE mode ended before the view";
        if (c.mode) {
            EXPECT_LT(out.find(ice_on), out.find("\x1b[1;1H\x1b[0;")) << "set after the first row";
        }
        EXPECT_NE(out.find(c.rendition), std::string::npos);
        if (c.utf8) {
            EXPECT_EQ(count(out, "\x1b[0;1;"), 0) << "bold for a bright colour";
        }
    }
}

TEST(Credits, OnTheScreensThatEndTheView) {
    const std::string credits_sauce =
        sauce(Sauce{80, 0, "Night Harbour", "Artist", "Group", "20120604"});
    const std::string credits_line =
        "\x1b[0;1;37;40m\"Night Harbour\" by Artist of Group, 2012-06-04";
    struct {
        const char* name;
        std::string file;
        std::vector<Key> keys;
        std::string expected; // the credits and what follows them; empty: no credits
    } cases[] = {
        {"short view: under the art, over the address",
         art(5) + credits_sauce,
         {ch('x')},
         credits_line + "\r\n\x1b[0;1;30;40mSee it on the web: "},
        {"short view of 22 rows: room for them",
         art(22) + credits_sauce,
         {ch('x')},
         credits_line + "\r\n"},
        {"short view of 23 rows: no room", art(23) + credits_sauce, {ch('x')}, ""},
        {"pager: the end screen's first line",
         art(30) + credits_sauce,
         {ch('q'), ch('x')},
         "\x1b[2J\x1b[1;1H" + credits_line + "\r\n\x1b[0;1;30;40mSee it on the web: "},
        {"pager, no record: no line", art(30), {ch('q'), ch('x')}, ""},
        {"pipe codes in a field are text",
         art(30) + sauce(Sauce{80, 0, "|12red", "", "", ""}),
         {ch('q'), ch('x')},
         "\x1b[0;1;37;40m\"|12red\"\r\n"},
        {"every field at full length: cut at column 79",
         art(30) + sauce(Sauce{80, 0, std::string(35, 'T'), std::string(20, 'A'),
                               std::string(20, 'G'), "20120604"}),
         {ch('q'), ch('x')},
         ("\"" + std::string(35, 'T') + "\" by " + std::string(20, 'A') + " of " +
          std::string(20, 'G') + ", 2012-06-04")
                 .substr(0, 79) +
             "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = view(c.file, c.keys);
        if (c.expected.empty()) {
            EXPECT_EQ(count(out, " by "), 0);
        } else {
            EXPECT_EQ(count(out, c.expected), 1);
        }
    }
}

TEST(Pager, WindowShowsTheRowsOfItsFooter) {
    std::string out = view(art(100), {PGDN, PAUSE, ch('q'), ch('x')});
    size_t second = out.find("\x1b[1;1H", out.find("1-23 of 100"));
    ASSERT_NE(second, std::string::npos);
    const std::string first_row = "\x1b[1;1H\x1b[0;37;40mrow 23    ";
    EXPECT_EQ(out.substr(second, first_row.size()), first_row);
    EXPECT_NE(out.find("\x1b[23;1H\x1b[0;37;40mrow 45 ", second), std::string::npos);
    EXPECT_NE(out.find("\x1b[24;1H\x1b[0;1;30;40m" + std::string(79, '\xC4'), second),
              std::string::npos);
}

TEST(ShortView, Sessions) {
    struct {
        const char* name;
        std::string file;
        std::vector<Key> keys;
        int drawings;
        bool wide;
    } cases[] = {
        {"23 rows take the short view", art(23), {ch('x')}, 1, false},
        {"R and r redraw", art(5), {ch('R'), ch('r'), ch('\r')}, 3, false},
        {"navigation keys are passed over", art(5), {UP, PGDN, LEFT, ch(27)}, 1, false},
        {"132 columns: the sideways keys in the help", art(10, 132, 132), {ch('x')}, 1, true},
        {"132 columns: the help fits under 22 rows", art(22, 132), {ch('x')}, 1, true},
        {"the help on every redraw", art(10, 132, 132), {ch('r'), ch('x')}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = view(c.file, c.keys);
        EXPECT_EQ(count(out, "\x1b[2J"), c.drawings);
        EXPECT_EQ(count(out, "[\x1b[0;1;37;40mR\x1b[0;1;30;40m] redraw"), c.drawings);
        EXPECT_EQ(count(out, "\x1b[0;1;37;40mLeft/Right\x1b[0;1;30;40m columns 1-80 of 132\r\n"),
                  c.wide ? c.drawings : 0);
        EXPECT_EQ(out.find('B'), std::string::npos) << "columns past 80 shown";
        EXPECT_EQ(out.back(), ' ');
    }
}

TEST(ShortView, WideArtIsPagedWithTheSidewaysHelpInTheRule) {
    struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"40 rows", art(40, 132, 132)},
        {"23 rows leave no row for the sideways help", wide_art(23, 132).file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = view(c.file, {ch('q'), ch('x')});
        EXPECT_EQ(count(out, rule_at(24) + "\x1b[24;3H \x1b[0;1;37;40mLeft/Right\x1b[0;1;30;40m "
                                           "columns 1-80 of 132 \x1b[25;2H"),
                  1);
        EXPECT_EQ(count(out, "columns 1-80 of 132\r\n"), 0);
        EXPECT_EQ(out.find('B'), std::string::npos);
    }
}

TEST(ShortView, HelpGivesTheGridWidthNotTheRecord) {
    std::string out = view(art(3, 1000), {ch('x')});
    EXPECT_NE(out.find("columns 1-80 of 400\r\n"), std::string::npos);
}

TEST(ShortView, EmptyArtPutsNoticesOnRowOne) {
    std::string out = view("", {ch('x')});
    EXPECT_EQ(out.rfind("\x1b[0;37;40m\x1b[2J\x1b[1;1H\x1b[0m\x1b[1;1H", 0), 0u);
}

TEST(ShortView, RowsAndNoticesInPlace) {
    std::string out = view(art(2), {ch('x')},
                           "http://h/a\x01"
                           "b");
    EXPECT_NE(out.find("\x1b[1;1H\x1b[0;37;40mrow 1 "), std::string::npos);
    EXPECT_NE(out.find("\x1b[2;1H\x1b[0;37;40mrow 2 "), std::string::npos);
    EXPECT_NE(out.find("\x1b[0m\x1b[3;1H\x1b[0;37;40m"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;37;40mhttp://h/a?b\r\n"), std::string::npos);
}

TEST(Pager, WebAddressControlByteShownAsQuestionMark) {
    std::string out = view(art(30), {ch('q'), ch('x')},
                           "http://h/a\x1b"
                           "b");
    EXPECT_NE(out.find("http://h/a?b\r\n\r\n"), std::string::npos);
}

TEST(Pager, LongWebAddressIsCutAtTheRowsEnd) {
    std::string address = "http://h/" + std::string(500, 'w');
    std::string out = view(art(30), {ch('q'), ch('x')}, address.c_str());
    // "See it on the web: " and the address end at column 79.
    std::string shown = address.substr(0, 79 - 19);
    EXPECT_NE(out.find(shown + "\r\n\r\n"), std::string::npos);
    EXPECT_EQ(out.find(address.substr(0, 80 - 19)), std::string::npos);
}

} // namespace

namespace {

// The highest screen row that a cursor move of the output goes to.
int lowest_row_drawn(const std::string& output) {
    int lowest = 0;
    std::regex move("\x1b\\[([0-9]+);[0-9]+H");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), move);
         it != std::sregex_iterator(); ++it) {
        lowest = std::max(lowest, std::stoi(it->str(1)));
    }
    return lowest;
}

TEST(Pager, UsesTheWholeScreen) {
    struct {
        const char* name;
        int screen_rows;
        int art_rows;
        std::vector<Key> keys;
        std::vector<std::string> footers;
        int rule_row;
    } cases[] = {
        {"25 rows", 25, 100, {}, {"1-23"}, 24},
        {"24 rows keep the rule above the key help", 24, 100, {}, {"1-22"}, 23},
        {"40 rows page by 37", 40, 100, {PGDN, PAUSE}, {"1-38", "38-75"}, 39},
        {"20 rows", 20, 100, {END, PAUSE}, {"1-18", "83-100"}, 19},
        {"100 rows", 100, 200, {}, {"1-98"}, 99},
        {"taller screens use 100 rows", 150, 200, {}, {"1-98"}, 99},
        {"shorter screens are taken as 20 rows", 10, 100, {}, {"1-18"}, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = view(art(c.art_rows), c.keys + std::vector<Key>{ch('q'), ch('x')},
                               ADDRESS, {}, c.screen_rows);
        EXPECT_EQ(footers(out), c.footers);
        EXPECT_NE(out.find(rule_at(c.rule_row)), std::string::npos);
        EXPECT_NE(out.find("\x1b[" + std::to_string(c.rule_row + 1) + ";2H"), std::string::npos);
        EXPECT_EQ(lowest_row_drawn(out), c.rule_row + 1);
    }
}

TEST(Pager, ShortViewTakesArtOfUpToTwoRowsLessThanTheScreen) {
    struct {
        int screen_rows;
        int art_rows;
        bool paged;
    } cases[] = {
        {25, 23, false}, {25, 24, true},  {24, 22, false},
        {24, 23, true},  {40, 38, false}, {40, 39, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.art_rows) + " rows on " + std::to_string(c.screen_rows));
        // q leaves the short view; the pager's end screen takes one key more.
        std::vector<Key> keys = {ch('q')};
        if (c.paged) {
            keys.push_back(ch('x'));
        }
        std::string out = view(art(c.art_rows), keys, ADDRESS, {}, c.screen_rows);
        EXPECT_EQ(footers(out).size(), c.paged ? 1u : 0u);
    }
}

TEST(Pager, ScreenSizeChangeTakesEffectAtTheNextRedraw) {
    struct {
        const char* name;
        int art_rows;
        std::vector<Key> keys;
        std::vector<std::string> footers;
        int clears;
        int rule_row; // of the last drawing
    } cases[] = {
        {"pager grows with the next key",
         100,
         {resize(40), DOWN, PAUSE, ch('q'), ch('x')},
         {"1-23", "2-39"},
         3,
         39},
        {"a key that does not move redraws at the new size",
         100,
         {resize(30), ch('z'), PAUSE, ch('q'), ch('x')},
         {"1-23", "1-28"},
         3,
         29},
        {"the short view redraws on R", 10, {resize(40), ch('r'), ch('x')}, {}, 2, 0},
        {"art the shorter screen cannot hold is paged at the redraw",
         20,
         {resize(20), ch('r'), ch('q'), ch('x')},
         {"1-18"},
         3,
         19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = view(art(c.art_rows), c.keys);
        EXPECT_EQ(footers(out), c.footers);
        EXPECT_EQ(count(out, "\x1b[2J"), c.clears);
        if (c.rule_row > 0) {
            EXPECT_NE(out.rfind(rule_at(c.rule_row)), std::string::npos);
        }
    }
}

TEST(Pager, NextAndPreviousFile) {
    const ViewNeighbours both{true, true}, next_only{true, false}, previous_only{false, true};
    struct {
        const char* name;
        int rows;
        ViewNeighbours neighbours;
        std::vector<Key> keys;
        ViewExit exit;
        int clears;
    } cases[] = {
        {"short view: N", 5, next_only, {ch('n')}, VIEW_NEXT, 1},
        {"short view: P", 5, previous_only, {ch('P')}, VIEW_PREVIOUS, 1},
        {"short view: N on the last file does nothing",
         5,
         previous_only,
         {ch('N'), ch('x')},
         VIEW_LEAVE,
         1},
        {"short view: P on the first file does nothing",
         5,
         next_only,
         {ch('p'), ch('\r')},
         VIEW_LEAVE,
         1},
        {"short view of a file seen alone: N leaves like any key", 5, {}, {ch('n')}, VIEW_LEAVE, 1},
        {"pager: N goes at once, without the end screen", 100, both, {ch('N')}, VIEW_NEXT, 1},
        {"pager: P typed after moves goes without drawing them",
         100,
         both,
         {DOWN, DOWN, ch('p')},
         VIEW_PREVIOUS,
         1},
        {"pager: N on the last file is a key without a use",
         100,
         previous_only,
         {ch('n'), PAUSE, ch('q'), ch('x')},
         VIEW_LEAVE,
         2},
        {"end screen: N", 100, next_only, {ch('q'), ch('n')}, VIEW_NEXT, 2},
        {"end screen: P on the first file does nothing, any other key leaves",
         100,
         next_only,
         {ch('q'), ch('p'), UP},
         VIEW_LEAVE,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewExit exit = VIEW_LEAVE;
        std::string out = view(art(c.rows), c.keys, ADDRESS, c.neighbours, 25, &exit);
        EXPECT_EQ(exit, c.exit);
        EXPECT_EQ(count(out, "\x1b[2J"), c.clears);
        const bool flipping = c.neighbours.next || c.neighbours.previous;
        EXPECT_EQ(count(out, "N/P"), flipping ? count(out, "\x1b[2J") : 0)
            << "every screen of a view in a list tells of N and P";
    }
}

TEST(Pager, KeyHelpFitsItsRow) {
    // What a caller sees of a help text: pipe codes take no room.
    auto visible = [](const std::string& text) {
        return std::regex_replace(text, std::regex("\\|[0-9][0-9]"), "");
    };
    char help[256];
    for (Language language : {LANG_ENGLISH, LANG_SPANISH}) {
        current_language = language;
        for (MessageId id : {MSG_PAGER_HELP, MSG_PAGER_HELP_FLIP}) {
            std::snprintf(help, sizeof help, message_text(id), 19979, 20001, 20001);
            EXPECT_LE(visible(help).size(), 79u) << help; // from column 2, column 80 kept free
        }
        std::string prompt = std::string(message_text(MSG_VIEW_DONE)) +
                             message_text(MSG_VIEW_KEYS_FLIP) + message_text(MSG_VIEW_KEYS_PLAY);
        EXPECT_LE(visible(prompt).size() + 1, 79u) << prompt; // and the space after it
    }
    current_language = LANG_ENGLISH;
}

TEST(Pager, PlaybackReturnsToTheView) {
    struct {
        const char* name;
        int rows;
        std::vector<Key> keys;
        std::vector<std::string> footers;
        int clears;
    } cases[] = {
        {"short view: A plays, the next key redraws the view",
         5,
         {ch('a'), ch('x'), ch('\r')},
         {},
         3},
        {"pager: A plays, the window is drawn again where it was",
         100,
         {PGDN, PAUSE, ch('A'), ch('x'), ch('q'), ch('x')},
         {"1-23", "23-45", "23-45"},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = view(art(c.rows), c.keys);
        EXPECT_EQ(footers(out), c.footers);
        EXPECT_EQ(count(out, "\x1b[2J"), c.clears);
        EXPECT_EQ(count(out, " 14400 bps "), 1);
    }
}

} // namespace
