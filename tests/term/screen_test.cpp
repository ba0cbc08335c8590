// What a caller sees of the frame, the notice and the list menu: the bytes
// sent are played into an 80x25 libvterm screen and compared row by row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/keys.h"
#include "term/menu.h"
#include "term/messages.h"
#include "term/output.h"
#include "term/screen.h"
#include "tests/support/test_kit.h"
#include "tests/support/vterm_screen.h"

namespace {

constexpr int SCAN_UP = 72; // an arrow key
constexpr int SCAN_F1 = 59; // a function key

// text padded with spaces to the 80 columns of a screen row
std::string row_of(const std::string& text) {
    std::string row = text.substr(0, 80);
    row.resize(80, ' ');
    return row;
}

std::string repeated(char c, int times) {
    return std::string(static_cast<size_t>(times), c);
}

struct ScreenTest : ::testing::Test {
    VtermScreen screen;
    void SetUp() override {
        test_kit_reset();
        current_language = LANG_ENGLISH;
        messages_set_host("localhost");
    }
    void TearDown() override {
        current_language = LANG_ENGLISH;
        messages_set_host("localhost");
    }
    // Everything sent so far reaches the screen.
    void show() {
        term_flush();
        screen.feed(test_kit_take_output());
    }
    // Foreground of columns first..last of a row, when all are alike; else -2.
    int fg_of(int row, int first, int last) {
        int fg = screen.cell(row, first).fg;
        for (int c = first; c <= last; ++c) {
            if (screen.cell(row, c).fg != fg) {
                return -2;
            }
        }
        return fg;
    }
    int bg_of(int row, int first, int last) {
        int bg = screen.cell(row, first).bg;
        for (int c = first; c <= last; ++c) {
            if (screen.cell(row, c).bg != bg) {
                return -2;
            }
        }
        return bg;
    }
};

TEST_F(ScreenTest, TitleBar) {
    struct {
        const char* name;
        std::string host;
        Language language;
        std::string title;
        int fill;
    } cases[] = {
        {"short title: red blocks to column 78", "localhost", LANG_ENGLISH, "localhost Art Archive",
         53},
        {"Spanish title measured in Spanish", "localhost", LANG_SPANISH,
         "Archivo de arte localhost", 49},
        {"74 bytes: no fill", repeated('h', 62), LANG_ENGLISH, repeated('h', 62) + " Art Archive",
         0},
        {"76 bytes: past column 78, no fill", repeated('h', 64), LANG_ENGLISH,
         repeated('h', 64) + " Art Archive", 0},
        {"longer: cut at the row's end", repeated('h', 300), LANG_ENGLISH, repeated('h', 76), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        messages_set_host(c.host.c_str());
        current_language = c.language;
        VtermScreen fresh;
        screen_frame("/pack/", MSG_HELP_LIST);
        term_flush();
        fresh.feed(test_kit_take_output());
        EXPECT_EQ(fresh.row(1), row_of("\xDC\xDC " + c.title + " " + repeated('\xDC', c.fill)));
        int title_end = 3 + static_cast<int>(c.title.size());
        EXPECT_EQ(fresh.cell(1, 1).fg, 4);
        EXPECT_EQ(fresh.cell(1, 2).fg, 4);
        for (int col = 4; col <= title_end; ++col) {
            ASSERT_EQ(fresh.cell(1, col).fg, 15) << "column " << col;
        }
        for (int col = title_end + 2; col <= title_end + 1 + c.fill; ++col) {
            ASSERT_EQ(fresh.cell(1, col).fg, 4) << "column " << col;
        }
    }
}

TEST_F(ScreenTest, TimeLeftAtTheTitleBarsRightEnd) {
    struct {
        const char* name;
        long seconds_left;
        Language language;
        std::string host;
        std::string bar; // row 1, without the row's trailing blanks
    } cases[] = {
        {"nine minutes and a bit", 540, LANG_ENGLISH, "localhost",
         "\xDC\xDC localhost Art Archive " + repeated('\xDC', 39) + " 9 min left \xDC\xDC"},
        {"ten minutes exactly", 600, LANG_ENGLISH, "localhost",
         "\xDC\xDC localhost Art Archive " + repeated('\xDC', 38) + " 10 min left \xDC\xDC"},
        {"the last seconds round up", 1, LANG_ENGLISH, "localhost",
         "\xDC\xDC localhost Art Archive " + repeated('\xDC', 39) + " 1 min left \xDC\xDC"},
        {"Spanish", 540, LANG_SPANISH, "localhost",
         "\xDC\xDC Archivo de arte localhost " + repeated('\xDC', 33) + " quedan 9 min \xDC\xDC"},
        {"a long title gives way", 540, LANG_ENGLISH, repeated('h', 300),
         "\xDC\xDC " + repeated('h', 60) + "  9 min left \xDC\xDC"},
        {"more than ten minutes: none", 601, LANG_ENGLISH, "localhost",
         "\xDC\xDC localhost Art Archive " + repeated('\xDC', 53)},
        {"no limit: none", -1, LANG_ENGLISH, "localhost",
         "\xDC\xDC localhost Art Archive " + repeated('\xDC', 53)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        test_kit().seconds_left = c.seconds_left;
        messages_set_host(c.host.c_str());
        current_language = c.language;
        VtermScreen fresh;
        screen_frame("/pack/", MSG_HELP_LIST);
        term_flush();
        fresh.feed(test_kit_take_output());
        EXPECT_EQ(fresh.row(1), row_of(c.bar));
        EXPECT_LE(c.bar.size(), 78u);
        size_t digit = c.bar.find_first_of("0123456789", 3 + (c.host.size() > 100 ? 60 : 30));
        if (c.seconds_left >= 0 && c.seconds_left <= 600) {
            EXPECT_EQ(fresh.cell(1, static_cast<int>(digit) + 1).fg, 14); // yellow, to be seen
            EXPECT_EQ(fresh.cell(1, 78).fg, 4);
        }
    }
}

TEST_F(ScreenTest, FrameRows) {
    screen_frame("/pack/1996/ev\x1bil\x07/", MSG_HELP_LIST);
    EXPECT_EQ(term_background(), 0); // only foregrounds change after the first colour
    EXPECT_EQ(term_foreground(), 8); // the footer's last pipe code
    show();
    EXPECT_EQ(screen.row(2), row_of(" /pack/1996/ev?il?/"));
    EXPECT_EQ(fg_of(2, 1, 19), 8);
    for (int row = 3; row <= 22; ++row) {
        EXPECT_EQ(screen.row(row), row_of("")) << "row " << row;
    }
    EXPECT_EQ(screen.row(23), row_of(repeated('\xC4', 79)));
    EXPECT_EQ(fg_of(23, 1, 79), 8);
    EXPECT_EQ(screen.row(24),
              row_of(" Enter open  Esc back  A-Z/0-9 jump  / find  PgUp/PgDn page"));
    EXPECT_EQ(screen.cell(24, 2).fg, 15); // "Enter"
    EXPECT_EQ(screen.cell(24, 8).fg, 8);  // "open"
    EXPECT_EQ(bg_of(1, 1, 80), 0);
    EXPECT_EQ(bg_of(24, 1, 80), 0);

    screen_frame("/pack/1996/", MSG_HELP_FILES);
    show();
    EXPECT_EQ(screen.row(24), row_of(" Enter view  I pack info  Esc back  A-Z/0-9 jump  / find"));
}

TEST_F(ScreenTest, FrameClearsWhatWasThere) {
    term_goto(12, 10);
    term_write_str("left over");
    screen_frame("/pack/", MSG_HELP_LIST);
    show();
    EXPECT_EQ(screen.row(12), row_of(""));
}

TEST_F(ScreenTest, EmptyPathIsOneSpace) {
    screen_frame("", MSG_HELP_LIST);
    term_flush();
    std::string sent = test_kit_take_output();
    EXPECT_NE(sent.find("\x1b[2;1H\x1b[0;1;30;40m \x1b[23;1H"), std::string::npos);
    screen.feed(sent);
    EXPECT_EQ(screen.row(2), row_of(""));
}

// A path wider than its row is cut at column 79: no wrap onto the rows
// below, nothing left over there.
TEST_F(ScreenTest, LongPathIsCutAtTheRowsEnd) {
    std::string path = "/pack/" + repeated('p', 10000) + "/";
    screen_frame(path.c_str(), MSG_HELP_LIST);
    show();
    std::string shown = " " + path;
    EXPECT_EQ(screen.row(2), row_of(shown.substr(0, 79)));
    for (int row = 3; row <= 22; ++row) {
        EXPECT_EQ(screen.row(row), row_of("")) << "row " << row;
    }
}

TEST_F(ScreenTest, Notice) {
    struct {
        const char* name;
        int too_big;
        const char* text;
    } cases[] = {
        {"too big", 1, "This file is too big to show here."},
        {"cannot show", 0, "This kind of file can't be shown here."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        VtermScreen fresh;
        screen_frame("/pack/1996/", MSG_HELP_FILES);
        test_kit_pause();
        test_kit_type("\r");
        screen_notice("http://localhost/pack/1996/x\x1b.zip", c.too_big);
        EXPECT_EQ(term_pending(), 0); // flushed before the wait
        fresh.feed(test_kit_take_output());
        EXPECT_EQ(fresh.row(7), row_of(std::string("  ") + c.text));
        EXPECT_EQ(fresh.cell(7, 3).fg, 12);
        EXPECT_EQ(fresh.row(9), row_of("  See it on the web: http://localhost/pack/1996/x?.zip"));
        EXPECT_EQ(fresh.cell(9, 3).fg, 8);
        EXPECT_EQ(fresh.cell(9, 22).fg, 7);
        EXPECT_EQ(fresh.row(11), row_of("  [Enter]"));
        EXPECT_EQ(fresh.cell(11, 3).fg, 7);
        EXPECT_EQ(fresh.cell(11, 4).fg, 15);
        EXPECT_EQ(fresh.row(1).substr(0, 3), "\xDC\xDC "); // drawn over the frame
        EXPECT_EQ(fresh.row(23), row_of(repeated('\xC4', 79)));
    }
}

TEST_F(ScreenTest, NoticeEndsOnAnyOneKey) {
    struct {
        const char* name;
        int kind; // KIT_EVENT_*
        int byte;
    } cases[] = {
        {"Enter", KIT_EVENT_CHARACTER, 13},        {"Esc", KIT_EVENT_CHARACTER, 27},
        {"a letter", KIT_EVENT_CHARACTER, 'x'},    {"F1", KIT_EVENT_EXTENDED, SCAN_F1},
        {"an arrow", KIT_EVENT_EXTENDED, SCAN_UP}, {"a key of no use", KIT_EVENT_EXTENDED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        test_kit_pause(); // the caller reads the notice, then presses the key
        test_kit().script.push_back({c.kind, 1, static_cast<uint8_t>(c.byte)});
        test_kit_type("z");
        screen_notice("http://localhost/", 0);
        EXPECT_EQ(test_kit().script.size(), 1u); // one key taken, the next left
    }
}

TEST_F(ScreenTest, NoticeTakesAKeySentAsSoonAsItIsShown) {
    // Keys typed ahead are dropped before the flush that shows the notice,
    // never after it: a quick answer to the notice must count.
    test_kit_type("ab");
    test_kit_after_output();
    test_kit_type("\rz");
    screen_notice("http://localhost/", 0);
    ASSERT_EQ(test_kit().script.size(), 1u);
    EXPECT_EQ(key_read().value, 'z');
}

TEST_F(ScreenTest, NoticeDropsKeysTypedBeforeItWasDrawn) {
    test_kit_type("ab");
    ASSERT_TRUE(key_poll()); // 'a' held by a look-ahead
    test_kit_type_scan(SCAN_UP);
    test_kit_pause(); // the notice is on the screen from here on
    test_kit_type("\rz");
    screen_notice("http://localhost/", 0);
    ASSERT_EQ(test_kit().script.size(), 1u); // Enter ended the notice, "z" is left
    EXPECT_EQ(key_read().value, 'z');
}

TEST_F(ScreenTest, ListRows) {
    struct {
        const char* name;
        std::string item;
        std::string right;
        int style;            // ROW_*
        std::string expected; // columns 3-78 and beyond
        int name_fg, name_bg, right_fg;
    } cases[] = {
        {"plain", "MOON.ANS", "  12.3k  Mar 14 2021", 0,
         " MOON.ANS" + repeated(' ', 46) + " " + "  12.3k  Mar 14 2021", 7, 0, 8},
        {"highlighted", "MOON.ANS", "  12.3k  Mar 14 2021", 1,
         " MOON.ANS" + repeated(' ', 46) + " " + "  12.3k  Mar 14 2021", 0, 7, 8},
        {"no right text", "DIR", "", 0, " DIR" + repeated(' ', 72), 7, 0, -3},
        {"long name cut", repeated('n', 90), "  1.0k", 1, " " + repeated('n', 68) + "   1.0k", 0, 7,
         8},
        {"control bytes as ?", "a\x1b[2Jb\x7f", "", 0, " a?[2Jb?" + repeated(' ', 68), 7, 0, -3},
        {"right text wider than the row", "lost", repeated('r', 75), 0, "  " + repeated('r', 75), 7,
         0, 8},
        {"dimmed: name and right text dark grey", "PIC.PNG", "  12.3k  Mar 14 2021", ROW_DIMMED,
         " PIC.PNG" + repeated(' ', 47) + " " + "  12.3k  Mar 14 2021", 8, 0, 8},
        {"dimmed without right text", "SONG.MOD", "", ROW_DIMMED, " SONG.MOD" + repeated(' ', 67),
         8, 0, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        VtermScreen fresh;
        term_goto(5, 3);
        list_row(c.item.c_str(), c.right.c_str(), c.style);
        bool highlighted = c.style == ROW_HIGHLIGHTED;
        EXPECT_EQ(term_foreground(), highlighted ? 7 : 8);
        EXPECT_EQ(term_background(), 0); // the highlight does not leak
        term_flush();
        fresh.feed(test_kit_take_output());
        EXPECT_EQ(fresh.row(5), row_of("  " + c.expected));
        int background = highlighted ? 7 : 0;
        EXPECT_EQ(fresh.cell(5, 3).bg, background);
        EXPECT_EQ(fresh.cell(5, 4).fg, c.name_fg);
        EXPECT_EQ(fresh.cell(5, 4).bg, c.name_bg);
        if (c.right_fg != -3) {
            int last = 2 + static_cast<int>(c.expected.size());
            EXPECT_EQ(fresh.cell(5, last).fg, c.right_fg);
            EXPECT_EQ(fresh.cell(5, last).bg, background);
        }
    }
}

// Row texts from one static area, rewritten on every call.
const char* size_text(int index, void*) {
    static char area[32];
    std::snprintf(area, sizeof area, "  %d.0k", index);
    return area;
}

struct MenuScreenTest : ScreenTest {
    std::vector<std::string> names;
    int result = -99;
    int run(int count, int initial, const char* title, const std::string& keys,
            RowTextFn row_text = nullptr) {
        names.clear();
        for (int i = 0; i < count; ++i) {
            names.push_back("item" + std::to_string(i));
        }
        std::vector<const char*> items;
        for (const auto& n : names) {
            items.push_back(n.c_str());
        }
        test_kit_type(keys);
        int selection = list_menu("/pack/1996/", title, items.data(), count, initial, MSG_HELP_LIST,
                                  row_text, nullptr, nullptr, &result);
        show();
        return selection;
    }
};

TEST_F(MenuScreenTest, ShortList) {
    EXPECT_EQ(run(10, 2, "|15Art packs|12 from 1996", "\x1b", size_text), 2);
    EXPECT_EQ(screen.row(1).substr(0, 25), "\xDC\xDC localhost Art Archive ");
    EXPECT_EQ(screen.row(2), row_of(" /pack/1996/"));
    EXPECT_EQ(screen.row(3), row_of(" Art packs from 1996"));
    EXPECT_EQ(screen.cell(3, 2).fg, 15);
    EXPECT_EQ(screen.cell(3, 12).fg, 12);
    for (int i = 0; i < 10; ++i) {
        std::string size = "  " + std::to_string(i) + ".0k";
        std::string name = "item" + std::to_string(i);
        EXPECT_EQ(screen.row(5 + i), row_of("   " + name + repeated(' ', 74 - 6 - 5) + " " + size));
    }
    EXPECT_EQ(screen.cell(7, 3).bg, 7); // item2 highlighted
    EXPECT_EQ(screen.cell(6, 3).bg, 0);
    for (int row = 15; row <= 21; ++row) {
        EXPECT_EQ(screen.row(row), row_of("")) << "row " << row;
        EXPECT_EQ(fg_of(row, 3, 78), 7);
        EXPECT_EQ(bg_of(row, 3, 78), 0);
    }
    EXPECT_EQ(screen.row(22), row_of("  " + repeated(' ', 72) + "3/10"));
    EXPECT_EQ(screen.cell(22, 78).fg, 8);
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.cursor_column(), 79);
}

TEST_F(MenuScreenTest, ScrolledWindow) {
    EXPECT_EQ(run(100, 50, "Files", "\x1b"), 50);
    EXPECT_EQ(screen.row(5).substr(0, 11), "   item42  ");
    EXPECT_EQ(screen.row(13).substr(0, 11), "   item50  ");
    EXPECT_EQ(screen.cell(13, 4).bg, 7);
    EXPECT_EQ(screen.row(21).substr(0, 11), "   item58  ");
    EXPECT_EQ(screen.row(22), row_of("  " + repeated(' ', 70) + "51/100"));
}

TEST_F(MenuScreenTest, SingleItem) {
    EXPECT_EQ(run(1, 0, "Years", "\r"), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(screen.row(22), row_of("  " + repeated(' ', 73) + "1/1"));
}

TEST_F(MenuScreenTest, EmptyList) {
    EXPECT_EQ(run(0, 0, "Years", "x\x1b"), -1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(screen.row(3), row_of(" Years"));
    EXPECT_EQ(screen.row(5), row_of("   (nothing here)"));
    EXPECT_EQ(screen.cell(5, 4).fg, 8);
    EXPECT_EQ(screen.row(22), row_of(""));
}

TEST_F(MenuScreenTest, TitleControlBytesShownAsQuestionMarks) {
    // The title carries an archive name; its escape bytes must not reach
    // the terminal as a sequence.
    run(3, 0, "Files in |15ev\x1b[2Jil\x07", "\x1b");
    EXPECT_EQ(screen.row(3), row_of(" Files in ev?[2Jil?"));
    EXPECT_EQ(screen.cell(3, 11).fg, 15);
    EXPECT_EQ(screen.row(5).substr(0, 8), "   item0");
}

// A list of `count` items on a screen of the size given, read back whole.
struct SizedMenu {
    std::vector<std::string> names;
    std::vector<const char*> items;
    int result = -99;
    explicit SizedMenu(int count) {
        for (int i = 0; i < count; ++i) {
            names.push_back("item" + std::to_string(i));
        }
        for (const auto& n : names) {
            items.push_back(n.c_str());
        }
    }
    int run(const MenuList& shape, int initial) {
        MenuList list = shape;
        list.items = items.data();
        list.count = static_cast<int>(items.size());
        return list_menu_show(list, initial, &result);
    }
};

MenuList plain_list() {
    MenuList list{};
    list.path = "/pack/1996/";
    list.title = "Years";
    list.footer = MSG_HELP_LIST;
    return list;
}

TEST_F(ScreenTest, ListUsesTheWholeScreen) {
    struct {
        int reported_rows; // what the caller's terminal says
        int drawn_rows;    // what the door draws for
    } cases[] = {{25, 25}, {24, 24}, {20, 20}, {40, 40}, {100, 100}, {19, 20}, {0, 20}, {150, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported_rows);
        test_kit_reset();
        test_kit_set_screen_size(80, c.reported_rows);
        test_kit_type("\x1b");
        int list_rows = c.drawn_rows - 8;
        EXPECT_EQ(menu_window_rows(c.reported_rows), list_rows);
        VtermScreen fresh(c.drawn_rows > 25 ? c.drawn_rows : 25, 80);
        SizedMenu menu(200);
        EXPECT_EQ(menu.run(plain_list(), 199), 199);
        term_flush();
        fresh.feed(test_kit_take_output());
        int last_list_row = 4 + list_rows;
        EXPECT_EQ(fresh.row(5).substr(0, 11), "   item" + std::to_string(200 - list_rows) + " ");
        EXPECT_EQ(fresh.row(last_list_row).substr(0, 12), "   item199  ");
        EXPECT_EQ(fresh.cell(last_list_row, 4).bg, 7); // the selection, at the window's foot
        EXPECT_EQ(fresh.row(last_list_row + 1), row_of("  " + repeated(' ', 69) + "200/200"));
        EXPECT_EQ(fresh.row(c.drawn_rows - 2), row_of(repeated('\xC4', 79)));
        EXPECT_EQ(fresh.row(c.drawn_rows - 1),
                  row_of(" Enter open  Esc back  A-Z/0-9 jump  / find  PgUp/PgDn page"));
        EXPECT_EQ(fresh.row(c.drawn_rows), row_of("")); // the last row stays empty
        EXPECT_EQ(fresh.cursor_row(), c.drawn_rows - 1);
        EXPECT_EQ(fresh.cursor_column(), 79);
    }
}

TEST_F(ScreenTest, PagesAreAsTallAsTheWindow) {
    test_kit_set_screen_size(80, 40);
    test_kit_type_scan(81); // PgDn
    test_kit_type("\x1b");
    SizedMenu menu(100);
    EXPECT_EQ(menu.run(plain_list(), 0), 32);
}

TEST_F(ScreenTest, SizeChangeRedrawsAtTheNextKey) {
    VtermScreen tall(40, 80);
    test_kit_type_scan(80); // Down, drawn at 25 rows
    test_kit_resize(40);
    test_kit_type_scan(80); // Down: the whole screen again, at 40 rows
    test_kit_resize(24);
    test_kit_type("\x1b");
    SizedMenu menu(100);
    menu.run(plain_list(), 0);
    const auto& calls = test_kit().display_calls;
    ASSERT_EQ(calls.size(), 3u);
    const std::string out = test_kit_take_output();
    std::string first_two = out.substr(0, static_cast<size_t>(calls[0] + calls[1]));
    std::string at_40 = out.substr(first_two.size(), static_cast<size_t>(calls[2]));
    std::string after_first_down = out.substr(static_cast<size_t>(calls[0]), calls[1]);
    EXPECT_EQ(after_first_down.find("\x1b[2J"), std::string::npos); // still 25 rows: two rows
    EXPECT_NE(at_40.find("\x1b[2J"), std::string::npos);
    tall.feed(first_two + at_40);
    EXPECT_EQ(tall.row(38), row_of(repeated('\xC4', 79)));
    EXPECT_EQ(tall.row(36).substr(0, 11), "   item31  ");
    EXPECT_EQ(tall.row(37), row_of("  " + repeated(' ', 71) + "3/100"));
    EXPECT_EQ(tall.cell(7, 4).bg, 7);             // item2 selected
    EXPECT_EQ(tall.row(23), row_of("   item18")); // the old rule is gone
}

// Files that cannot be shown: dark grey, unless highlighted.
bool odd_items_dimmed(int index, void*) {
    return index % 2 == 1;
}

TEST_F(ScreenTest, DimmedItems) {
    test_kit_type_scan(80);
    test_kit_type("\x1b");
    SizedMenu menu(4);
    MenuList list = plain_list();
    list.row_text = size_text;
    list.row_dim = odd_items_dimmed;
    menu.run(list, 0);
    show();
    EXPECT_EQ(screen.cell(5, 4).fg, 7); // item0, shown
    EXPECT_EQ(screen.cell(6, 4).fg, 0); // item1, dimmed but highlighted: the usual bar
    EXPECT_EQ(screen.cell(6, 4).bg, 7);
    EXPECT_EQ(screen.cell(6, 78).fg, 8);
    EXPECT_EQ(screen.cell(8, 4).fg, 8); // item3, dimmed
    EXPECT_EQ(screen.cell(8, 78).fg, 8);
    EXPECT_EQ(screen.cell(8, 78).bg, 0);
}

// The find prompt and its messages on the key-help row, in both languages.
TEST_F(ScreenTest, FindRow) {
    struct {
        const char* name;
        Language language;
        std::string keys;
        std::string help_row;
        int label_fg;
        int cursor_column; // 0: parked at 79
    } cases[] = {
        {"the prompt", LANG_ENGLISH, "/it|1", " Find: it|1", 15, 12},
        {"Spanish prompt", LANG_SPANISH, "/it", " Buscar: it", 15, 12},
        {"Backspace edits", LANG_ENGLISH, "/ix\bt", " Find: it", 15, 10},
        {"no match", LANG_ENGLISH, "/xyz\r", " No name contains xyz", 12, 0},
        {"no match in Spanish", LANG_SPANISH, "/xyz\r", " Ning\xA3n nombre contiene xyz", 12, 0},
        {"the next key brings the key help back", LANG_ENGLISH, "/xyz\rz",
         " Enter open  Esc back  A-Z/0-9 jump  / find  PgUp/PgDn page", 15, 0},
        {"Esc brings it back", LANG_ENGLISH, "/it\x1b",
         " Enter open  Esc back  A-Z/0-9 jump  / find  PgUp/PgDn page", 15, 0},
        {"a match brings it back", LANG_ENGLISH, "/m3\r",
         " Enter open  Esc back  A-Z/0-9 jump  / find  PgUp/PgDn page", 15, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        current_language = c.language;
        test_kit_type(c.keys);
        VtermScreen fresh;
        SizedMenu menu(5);
        EXPECT_THROW(menu.run(plain_list(), 0), TestKitInputExhausted);
        term_flush();
        fresh.feed(test_kit_take_output());
        EXPECT_EQ(fresh.row(24), row_of(c.help_row));
        EXPECT_EQ(fresh.cell(24, 2).fg, c.label_fg);
        EXPECT_EQ(fresh.cursor_row(), 24);
        EXPECT_EQ(fresh.cursor_column(), c.cursor_column != 0 ? c.cursor_column : 79);
    }
}

} // namespace
