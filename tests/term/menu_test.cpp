// List menu sessions: keys in, selection, window top, result and redraws
// out. Each pass of the menu ends in one flush (key_read), so the kit's
// display calls split the output into what each key caused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "term/keys.h"
#include "term/menu.h"
#include "term/output.h"
#include "tests/support/test_kit.h"

namespace {

// Keys as the kit delivers them: characters, or PC scan codes (SCAN_*).
constexpr int SCAN_UP = 72, SCAN_DOWN = 80, SCAN_PGUP = 73, SCAN_PGDN = 81; // arrows, pages
constexpr int SCAN_HOME = 71, SCAN_END = 79, SCAN_LEFT = 75, SCAN_RIGHT = 77;
constexpr int SCAN_F1 = 59; // a key that does nothing

struct Key {
    bool scan;
    int value;
};
Key ch(char c) {
    return {false, static_cast<unsigned char>(c)};
}
const Key ESC = {false, 27};
const Key ENTER = {false, 13};
const Key DOWN = {true, SCAN_DOWN};
const Key UP = {true, SCAN_UP};
const Key LEFT = {true, SCAN_LEFT};
const Key RIGHT = {true, SCAN_RIGHT};
const Key F1 = {true, SCAN_F1};
const Key PGUP = {true, SCAN_PGUP};
const Key PGDN = {true, SCAN_PGDN};
const Key HOME = {true, SCAN_HOME};
const Key END = {true, SCAN_END};

std::vector<Key> repeat(Key key, int times, std::vector<Key> tail = {}) {
    std::vector<Key> keys(static_cast<size_t>(times), key);
    keys.insert(keys.end(), tail.begin(), tail.end());
    return keys;
}

void script(const std::vector<Key>& keys) {
    for (const Key& k : keys) {
        if (k.scan) {
            test_kit_type_scan(k.value);
        } else {
            test_kit_type(std::string(1, static_cast<char>(k.value)));
        }
    }
}

std::vector<std::string> numbered(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.ans", i);
        names.push_back(name);
    }
    return names;
}

// What one pass drew, read back from its bytes.
struct Pass {
    std::vector<int> rows; // window rows (5-21) the cursor was sent to, column 3
    int highlight_row = 0; // row drawn black on light grey
    int counter = 0;       // the counter's first number
    bool full_redraw() const {
        return rows.size() >= 17;
    }
};

Pass read_pass(const std::string& bytes) {
    Pass pass;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        int row = 0;
        int used = 0;
        if (std::sscanf(bytes.c_str() + at, "\x1b[%d;3H%n", &row, &used) == 1 && used > 0) {
            if (row >= 5 && row <= 21) {
                pass.rows.push_back(row);
                if (bytes.compare(at + static_cast<size_t>(used), 10, "\x1b[0;30;47m") == 0) {
                    pass.highlight_row = row;
                }
            }
            if (row == 22) {
                // after the colour change: spaces, then "N/count"
                size_t colour_end = bytes.find('m', at + static_cast<size_t>(used));
                size_t digits = bytes.find_first_not_of(' ', colour_end + 1);
                pass.counter = std::atoi(bytes.c_str() + digits);
            }
        }
    }
    return pass;
}

struct Session {
    int returned;
    int result;
    std::vector<Pass> passes; // [0] the first draw, then one per key read
    std::vector<std::string> chunks;
    size_t keys_left;
};

Session run_menu(const std::vector<std::string>& names, int initial, const char* hot_keys,
                 const std::vector<Key>& keys, RowTextFn row_text = nullptr,
                 void* context = nullptr) {
    test_kit_reset();
    script(keys);
    std::vector<const char*> items;
    for (const auto& n : names) {
        items.push_back(n.c_str());
    }
    Session s{};
    s.result = -99;
    s.returned = list_menu("/pack/", "Files", items.data(), static_cast<int>(items.size()), initial,
                           MSG_HELP_FILES, row_text, context, hot_keys, &s.result);
    size_t at = 0;
    for (int count : test_kit().display_calls) {
        s.chunks.push_back(test_kit().output.substr(at, static_cast<size_t>(count)));
        s.passes.push_back(read_pass(s.chunks.back()));
        at += static_cast<size_t>(count);
    }
    s.keys_left = test_kit().script.size();
    return s;
}

TEST(ListMenu, Sessions) {
    const auto hundred = numbered(100);
    const auto ten = numbered(10);
    const std::vector<std::string> letters = {"alpha", "beta", "bravo", "charlie"};
    const std::vector<std::string> info = {"alpha", "ice", "iron", "zulu"};
    const std::vector<std::string> years = {"1995", "1996", "2000", "2001"};
    const std::vector<std::string> mixed = {"beta", "charlie", "bravo"};
    const std::vector<std::string> queens = {"alpha", "queen", "quux"};
    struct {
        const char* name;
        const std::vector<std::string>& items;
        int initial;
        const char* hot_keys;
        std::vector<Key> keys;
        int selection, top, result;
        int redraws; // full redraws after the first draw
    } cases[] = {
        {"initial 50 sits on the middle row", hundred, 50, nullptr, {ESC}, 50, 42, 0, 0},
        {"initial 95 shows the last full page", hundred, 95, nullptr, {ESC}, 95, 83, 0, 0},
        {"initial past the end is the last item", hundred, 200, nullptr, {ESC}, 99, 83, 0, 0},
        {"negative initial is the first", hundred, -5, nullptr, {ESC}, 0, 0, 0, 0},
        {"16 downs stay in the window", hundred, 0, nullptr, repeat(DOWN, 16, {ESC}), 16, 0, 0, 0},
        {"the 17th down scrolls by one", hundred, 0, nullptr, repeat(DOWN, 17, {ESC}), 17, 1, 0, 1},
        {"then PgDn", hundred, 0, nullptr, repeat(DOWN, 17, {PGDN, ESC}), 34, 18, 0, 2},
        {"then PgUp", hundred, 0, nullptr, repeat(DOWN, 17, {PGDN, PGUP, ESC}), 17, 17, 0, 3},
        {"then End", hundred, 0, nullptr, repeat(DOWN, 17, {PGDN, PGUP, END, ESC}), 99, 83, 0, 4},
        {"Home", hundred, 50, nullptr, {HOME, ESC}, 0, 0, 0, 1},
        {"space pages like PgDn", hundred, 0, nullptr, {ch(' '), ESC}, 17, 1, 0, 1},
        {"up past the top scrolls", hundred, 50, nullptr, repeat(UP, 9, {ESC}), 41, 41, 0, 1},
        {"down on the last item", hundred, 99, nullptr, {DOWN, ESC}, 99, 83, 0, 0},
        {"up on the first item", hundred, 0, nullptr, {UP, ESC}, 0, 0, 0, 0},
        {"left, right, F1: no move", hundred, 50, nullptr, {LEFT, RIGHT, F1, ESC}, 50, 42, 0, 0},
        {"Enter opens", hundred, 50, nullptr, {DOWN, ENTER}, 51, 42, 1, 0},
        {"Q goes back", hundred, 50, nullptr, {DOWN, ch('Q')}, 51, 42, 0, 0},
        {"q goes back", hundred, 50, nullptr, {DOWN, ch('q')}, 51, 42, 0, 0},
        {"10 items: PgDn from 7 selects the last", ten, 7, nullptr, {PGDN, ESC}, 9, 0, 0, 0},
        {"10 items: the window never moves", ten, 0, nullptr,
         repeat(DOWN, 12, {PGUP, END, ch(' '), ESC}), 9, 0, 0, 0},
        {"b selects beta", letters, 0, nullptr, {ch('b'), ESC}, 1, 0, 0, 0},
        {"b again selects bravo", letters, 0, nullptr, {ch('b'), ch('b'), ESC}, 2, 0, 0, 0},
        {"a third b wraps to beta",
         letters,
         0,
         nullptr,
         {ch('b'), ch('b'), ch('b'), ESC},
         1,
         0,
         0,
         0},
        {"from charlie b goes to the first b", letters, 3, nullptr, {ch('b'), ESC}, 1, 0, 0, 0},
        {"from another letter: the first, not the next",
         mixed,
         1,
         nullptr,
         {ch('b'), ESC},
         0,
         0,
         0,
         0},
        {"B is b", letters, 3, nullptr, {ch('B'), ESC}, 1, 0, 0, 0},
        {"x matches nothing", letters, 2, nullptr, {ch('x'), ESC}, 2, 0, 0, 0},
        {"a digit jumps", years, 0, nullptr, {ch('2'), ch('2'), ESC}, 3, 0, 0, 0},
        {"hot key i", info, 0, "I", {ch('i')}, 0, 0, 'I', 0},
        {"hot key I", info, 2, "I", {ch('I')}, 2, 0, 'I', 0},
        {"i jumps without hot keys", info, 0, nullptr, {ch('i'), ESC}, 1, 0, 0, 0},
        {"i jumps past an empty hot-key string", info, 1, "", {ch('i'), ESC}, 2, 0, 0, 0},
        {"Q as a hot key wins over back", queens, 0, "Q", {ch('q')}, 0, 0, 'Q', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = run_menu(c.items, c.initial, c.hot_keys, c.keys);
        EXPECT_EQ(s.returned, c.selection);
        EXPECT_EQ(s.result, c.result);
        EXPECT_EQ(s.keys_left, 0u);
        ASSERT_EQ(s.passes.size(), c.keys.size()); // one pass per key read
        EXPECT_TRUE(s.passes.front().full_redraw());
        int redraws = 0;
        for (size_t i = 1; i < s.passes.size(); ++i) {
            redraws += s.passes[i].full_redraw() ? 1 : 0;
        }
        EXPECT_EQ(redraws, c.redraws);
        const Pass& last = s.passes.back();
        EXPECT_EQ(last.counter, c.selection + 1);
        EXPECT_EQ(c.selection - (last.highlight_row - 5), c.top) << "row " << last.highlight_row;
    }
}

const char* file_row_text(int, void*) {
    return "  12.3k  Mar 14 2021";
}

TEST(ListMenu, MoveInsideWindowRedrawsTwoRows) {
    Session s = run_menu(numbered(100), 50, nullptr, {DOWN, UP, F1, ESC}, file_row_text);
    ASSERT_EQ(s.passes.size(), 4u);
    EXPECT_EQ(s.passes[1].rows, (std::vector<int>{13, 14})); // old row plain, new highlighted
    EXPECT_EQ(s.passes[2].rows, (std::vector<int>{14, 13}));
    EXPECT_EQ(s.passes[3].rows, (std::vector<int>{13})); // no move: highlight again
    for (size_t i = 1; i < s.chunks.size(); ++i) {
        EXPECT_NE(s.chunks[i].find("\x1b[22;3H"), std::string::npos); // the counter
        EXPECT_LT(s.chunks[i].size(), 400u) << "pass " << i;
        EXPECT_EQ(s.chunks[i].compare(s.chunks[i].size() - 8, 8, "\x1b[24;79H"), 0)
            << "cursor parked last";
    }
}

struct CallLog {
    std::vector<int> indices;
    char text[32];
};

const char* logged_row_text(int index, void* context) {
    auto* log = static_cast<CallLog*>(context);
    log->indices.push_back(index);
    std::snprintf(log->text, sizeof log->text, "  12.3k  Mar 14 2021");
    return log->text;
}

TEST(ListMenu, RowTextAskedOnlyForRowsDrawn) {
    CallLog log;
    test_kit_reset();
    test_kit_type_scan(SCAN_DOWN);
    test_kit_type("\x1b");
    auto names = numbered(100);
    std::vector<const char*> items;
    for (const auto& n : names) {
        items.push_back(n.c_str());
    }
    int result = -1;
    list_menu("/p/", "t", items.data(), 100, 0, MSG_HELP_FILES, logged_row_text, &log, "I",
              &result);
    std::vector<int> expected;
    for (int i = 0; i < 17; ++i) {
        expected.push_back(i); // the window
    }
    expected.push_back(0); // the highlight
    expected.push_back(0); // Down: the old row plain ...
    expected.push_back(1); // ... and the new one highlighted
    EXPECT_EQ(log.indices, expected);
}

TEST(ListMenu, EmptyListWaitsForALeavingKey) {
    for (const char* leaving : {"\x1b", "\r", "Q", "q"}) {
        SCOPED_TRACE(leaving);
        test_kit_reset();
        test_kit_type_scan(SCAN_DOWN);
        test_kit_type_scan(SCAN_F1);
        test_kit_type(std::string("x 1I") + leaving + "z");
        int result = -99;
        EXPECT_EQ(list_menu("/pack/", "Years", nullptr, 0, 3, MSG_HELP_LIST, nullptr, nullptr, "I",
                            &result),
                  -1);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(test_kit().script.size(), 1u); // the z after the leaving key stays unread
    }
}

} // namespace
