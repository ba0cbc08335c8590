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
        std::string record(128, '\0');
        record.replace(0, 7, "SAUCE00");
        record[94] = 1;
        record[96] = static_cast<char>(sauce_width & 0xFF);
        record[97] = static_cast<char>(sauce_width >> 8);
        out += "\x1a" + record;
    }
    return out;
}

int64_t frozen_clock() {
    return 5000;
}

// A view on a screen of screen_rows rows; *exit (when given) gets how it ended.
std::string view(const std::string& file, const std::vector<Key>& keys,
                 const char* address = ADDRESS, ViewNeighbours neighbours = {},
                 int screen_rows = 25, ViewExit* exit = nullptr) {
    test_kit_reset();
    test_kit_set_screen_size(80, screen_rows);
    playback_set_clock(frozen_clock);
    script(keys);
    ViewExit how = art_view(reinterpret_cast<const uint8_t*>(file.data()),
                            static_cast<int32_t>(file.size()), address, neighbours);
    playback_set_clock(nullptr);
    if (exit != nullptr) {
        *exit = how;
    }
    EXPECT_TRUE(test_kit().script.empty()) << "keys left unread";
    EXPECT_EQ(term_pending(), 0) << "drawing left unflushed";
    return test_kit_take_output();
}

std::vector<std::string> footers(const std::string& output) {
    std::vector<std::string> found;
    std::regex footer("([0-9]+-[0-9]+) of ([0-9]+)");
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        CellGrid grid = grid_make(80);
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

TEST(RenderRow, WideGridIsCutAt80) {
    test_kit_reset();
    CellGrid grid = grid_make(132);
    uint16_t* row = grid_row(&grid, 0);
    for (int c = 80; c < 132; ++c) {
        row[c] = 0x0742;
    }
    render_row(&grid, 0);
    term_flush();
    EXPECT_EQ(test_kit_take_output(), "\x1b[0;37;40m" + std::string(80, ' '));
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
        {"Left, Right and Insert do nothing",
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
        bool too_wide;
    } cases[] = {
        {"23 rows take the short view", art(23), {ch('x')}, 1, false},
        {"R and r redraw", art(5), {ch('R'), ch('r'), ch('\r')}, 3, false},
        {"navigation keys are passed over", art(5), {UP, PGDN, LEFT, ch(27)}, 1, false},
        {"132 columns: notice with the record's width", art(10, 132, 132), {ch('x')}, 1, true},
        {"the notice on every redraw", art(10, 132, 132), {ch('r'), ch('x')}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = view(c.file, c.keys);
        EXPECT_TRUE(footers(out).empty());
        EXPECT_EQ(count(out, "\x1b[2J"), c.drawings);
        EXPECT_EQ(count(out, "[\x1b[0;1;37;40mR\x1b[0;1;30;40m] redraw"), c.drawings);
        EXPECT_EQ(count(out, "This art is 132 columns wide"), c.too_wide ? c.drawings : 0);
        EXPECT_EQ(out.find('B'), std::string::npos) << "columns past 80 shown";
        EXPECT_EQ(out.back(), ' ');
    }
}

TEST(ShortView, TooWideArtOfManyRowsIsPagedWithoutNotice) {
    std::string out = view(art(40, 132, 132), {ch('q'), ch('x')});
    EXPECT_EQ(footers(out), std::vector<std::string>{"1-23"});
    EXPECT_EQ(count(out, "columns wide"), 0);
    EXPECT_EQ(out.find('B'), std::string::npos);
}

TEST(ShortView, NoticeShowsTheRecordWidthNotTheGrid) {
    std::string out = view(art(3, 1000), {ch('x')});
    EXPECT_NE(out.find("This art is 1000 columns wide"), std::string::npos);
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

std::string rule_at(int row) {
    return "\x1b[" + std::to_string(row) + ";1H\x1b[0;1;30;40m" + std::string(79, '\xC4');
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
