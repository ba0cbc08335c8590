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

// A key as the kit delivers it, or a gap in the typing.
enum KeyType { CHARACTER, SCAN, GAP_MS };
struct Key {
    KeyType type;
    int value;
};
Key ch(char c) {
    return {CHARACTER, static_cast<unsigned char>(c)};
}
Key gap(int ms) {
    return {GAP_MS, ms};
}
const Key ESC = {CHARACTER, 27};
const Key ENTER = {CHARACTER, 13};
const Key BACKSPACE = {CHARACTER, 8};
const Key DEL = {SCAN, 83}; // the kit's report of the DEL byte, as of Delete
const Key DOWN = {SCAN, SCAN_DOWN};
const Key UP = {SCAN, SCAN_UP};
const Key LEFT = {SCAN, SCAN_LEFT};
const Key RIGHT = {SCAN, SCAN_RIGHT};
const Key F1 = {SCAN, SCAN_F1};
const Key PGUP = {SCAN, SCAN_PGUP};
const Key PGDN = {SCAN, SCAN_PGDN};
const Key HOME = {SCAN, SCAN_HOME};
const Key END = {SCAN, SCAN_END};

// Keys typed one after another, with no gap.
std::vector<Key> typed(const std::string& text, std::vector<Key> tail = {}) {
    std::vector<Key> keys;
    for (char c : text) {
        keys.push_back(ch(c));
    }
    keys.insert(keys.end(), tail.begin(), tail.end());
    return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Key> repeat(Key key, int times, std::vector<Key> tail = {}) {
    std::vector<Key> keys(static_cast<size_t>(times), key);
    keys.insert(keys.end(), tail.begin(), tail.end());
    return keys;
}

void script(const std::vector<Key>& keys) {
    for (const Key& k : keys) {
        if (k.type == SCAN) {
            test_kit_type_scan(k.value);
        } else if (k.type == GAP_MS) {
            test_kit_advance_clock(k.value);
        } else {
            test_kit_type(std::string(1, static_cast<char>(k.value)));
        }
    }
}

size_t key_count(const std::vector<Key>& keys) {
    size_t n = 0;
    for (const Key& k : keys) {
        n += k.type != GAP_MS ? 1 : 0;
    }
    return n;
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

// Keys typed into a list and where they leave it.
struct KeyCase {
    const char* name;
    const std::vector<std::string>& items;
    int initial;
    const char* hot_keys;
    std::vector<Key> keys;
    int selection, result;
};

// Runs the keys and checks where the menu ended; the session for more checks.
Session run_and_check(const KeyCase& c) {
    Session s = run_menu(c.items, c.initial, c.hot_keys, c.keys);
    EXPECT_EQ(s.returned, c.selection);
    EXPECT_EQ(s.result, c.result);
    EXPECT_EQ(s.keys_left, 0u);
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
        Session s =
            run_and_check({c.name, c.items, c.initial, c.hot_keys, c.keys, c.selection, c.result});
        ASSERT_EQ(s.passes.size(), key_count(c.keys)); // one pass per key read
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

template <size_t N> void check_outcomes(const KeyCase (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_and_check(c);
    }
}

// Typing a prefix: the time of each key is scripted (gap), never slept.
TEST(ListMenu, TypedPrefixes) {
    const std::vector<std::string> years = {"1889", "1990", "1995", "2000", "2024"};
    const std::vector<std::string> packs = {"acid-01", "acid-02", "adam", "bass", "bravo", "rock"};
    const std::vector<std::string> as = {"aardvark", "alpha", "amber", "bass"};
    const std::vector<std::string> block = {"ba1", "ba2", "ba3", "bz"};
    const std::vector<std::string> squids = {"alpha", "sqlite", "squid", "zulu"};
    const std::vector<std::string> files = {"alpha", "fire.ans", "five.ans", "ice.ans"};
    const KeyCase cases[] = {
        {"199 goes to the first 1990-something", years, 4, nullptr, typed("199", {ESC}), 1, 0},
        {"a digit then a pause: a new prefix", years, 4, nullptr,
         typed("19") + std::vector<Key>{gap(1001)} + typed("2", {ESC}), 3, 0},
        {"acid: the first acid, not the next a", packs, 0, nullptr, typed("acid", {ESC}), 0, 0},
        {"case is ignored", packs, 5, nullptr, typed("ACId-0", {ESC}), 0, 0},
        {"punctuation goes on with a prefix", packs, 5, nullptr, typed("acid-02", {ESC}), 1, 0},
        {"br within 1 s", packs, 0, nullptr, {ch('b'), gap(1000), ch('r'), ESC}, 4, 0},
        {"b, a pause over 1 s, r: a new prefix",
         packs,
         0,
         nullptr,
         {ch('b'), gap(1001), ch('r'), ESC},
         5,
         0},
        {"each key restarts the second",
         packs,
         0,
         nullptr,
         {ch('a'), gap(900), ch('c'), gap(900), ch('i'), gap(900), ch('d'), gap(900), ch('-'),
          gap(900), ch('0'), gap(900), ch('2'), ESC},
         1,
         0},
        {"no name starts with it: the last match stays", packs, 3, nullptr, typed("acx", {ESC}), 0,
         0},
        {"from the selection on, not from the top", block, 1, nullptr, typed("ba", {ESC}), 1, 0},
        {"wrapping round", block, 3, nullptr, typed("ba", {ESC}), 0, 0},
        {"a key that is not a name's ends the prefix",
         packs,
         0,
         nullptr,
         {ch('b'), DOWN, ch('r'), ESC},
         5,
         0},
        {"aa steps on; it does not look for aa", as, 3, nullptr, typed("aa", {ESC}), 1, 0},
        {"aaaa wraps to the first a", as, 3, nullptr, typed("aaaa", {ESC}), 0, 0},
        {"repeated digits step too", years, 0, nullptr, typed("11", {ESC}), 2, 0},
        {"q inside a prefix is a letter", squids, 0, nullptr, typed("squ", {ESC}), 2, 0},
        {"Q first goes back", squids, 3, nullptr, typed("q"), 3, 0},
        {"Q after a pause goes back", squids, 0, nullptr, {ch('s'), gap(1500), ch('Q')}, 1, 0},
        {"i inside a prefix is a letter", files, 0, "I", typed("fiv", {ESC}), 2, 0},
        {"I first is the hot key", files, 0, "I", typed("i"), 0, 'I'},
        {"I after a pause is the hot key", files, 0, "I", {ch('f'), gap(1001), ch('i')}, 1, 'I'},
        {"40 characters at most", packs, 0, nullptr, typed("b" + std::string(45, 'x') + "r", {ESC}),
         3, 0},
        {"Enter opens the match", packs, 0, nullptr, typed("ro\r"), 5, 1},
        {"space still pages", packs, 0, nullptr, typed("b ", {ESC}), 5, 0},
    };
    check_outcomes(cases);
}

// The find prompt: "/", the text, Enter; Esc cancels.
TEST(ListMenu, Find) {
    const std::vector<std::string> moons = {"acid-01", "blue moon", "MOONLIGHT", "zed"};
    const std::vector<std::string> files = {"alpha", "dice.ans", "fire.ans", "squid"};
    const std::string forty(40, 'a');
    const std::vector<std::string> long_names = {"alpha", forty + "b", "zulu"};
    const KeyCase cases[] = {
        {"the next name containing the text", moons, 0, nullptr, typed("/moon\r", {ESC}), 1, 0},
        {"case is ignored", moons, 0, nullptr, typed("/mOOn\r", {ESC}), 1, 0},
        {"from the one after the selection", moons, 1, nullptr, typed("/moon\r", {ESC}), 2, 0},
        {"wrapping round", moons, 2, nullptr, typed("/moon\r", {ESC}), 1, 0},
        {"only the selection matches: it stays", moons, 3, nullptr, typed("/zed\r", {ESC}), 3, 0},
        {"/ and Enter repeat the last find", moons, 0, nullptr, typed("/moon\r/\r", {ESC}), 2, 0},
        {"// repeats too", moons, 0, nullptr, typed("/moon\r//", {ESC}), 2, 0},
        {"an empty prompt with nothing to repeat", moons, 0, nullptr, typed("/\r", {ESC}), 0, 0},
        {"Esc cancels", moons, 0, nullptr, typed("/moon\x1b", {ESC}), 0, 0},
        {"keys after Esc are the list's again", moons, 0, nullptr, typed("/moon\x1bz", {ESC}), 3,
         0},
        {"Backspace edits", moons, 0, nullptr,
         typed("/mooz") + std::vector<Key>{BACKSPACE} + typed("n\r", {ESC}), 1, 0},
        {"DEL edits", moons, 0, nullptr,
         typed("/zz") + std::vector<Key>{DEL, DEL, DEL} + typed("light\r", {ESC}), 2, 0},
        {"arrows do nothing in the prompt", moons, 0, nullptr,
         typed("/") + std::vector<Key>{DOWN, PGDN} + typed("zed\r", {ESC}), 3, 0},
        {"no match leaves the selection", moons, 1, nullptr, typed("/xyz\r", {ESC}), 1, 0},
        {"after no match the next key is the list's", moons, 1, nullptr, typed("/xyz\rz", {ESC}), 3,
         0},
        {"no match is remembered for the repeat", moons, 0, nullptr, typed("/xyz\r/\r", {ESC}), 0,
         0},
        {"I typed ahead belongs to the prompt", files, 0, "I", typed("/ice\r", {ESC}), 1, 0},
        {"Q and Enter typed ahead belong to it", files, 0, "I", typed("/q\r\r"), 3, 1},
        {"40 characters at most", long_names, 0, nullptr, typed("/" + forty + "c\r", {ESC}), 1, 0},
        {"the prompt ends a prefix", moons, 0, nullptr,
         typed("z/\x1b"
               "b",
               {ESC}),
         1, 0},
    };
    check_outcomes(cases);
}

// Over a slow link the prompt costs the bytes the caller typed: after the
// row is drawn once, a character is one byte and an erase three.
TEST(ListMenu, FindPromptSendsOnlyWhatChanges) {
    Session s =
        run_menu(numbered(100), 0, nullptr, typed("/ab") + std::vector<Key>{BACKSPACE, ESC, ESC});
    ASSERT_EQ(s.chunks.size(), 6u); // the list, the prompt, "a", "b", the erase, the list again
    EXPECT_NE(s.chunks[1].find("Find: "), std::string::npos);
    EXPECT_EQ(s.chunks[2], "a");
    EXPECT_EQ(s.chunks[3], "b");
    EXPECT_EQ(s.chunks[4], "\b \b");
}

// The caller keeps the last find, so a list shown again (or the next
// level's) repeats it on an empty prompt.
TEST(ListMenu, LastFindKeptAcrossMenus) {
    const std::vector<std::string> names = {"acid-01", "blue moon", "moonlight", "zed"};
    std::vector<const char*> items;
    for (const auto& n : names) {
        items.push_back(n.c_str());
    }
    char last_find[LIST_FIND_SIZE] = "";
    MenuList list{"/pack/", "Packs", items.data(), 4,       MSG_HELP_LIST,
                  nullptr,  nullptr, nullptr,      nullptr, last_find};
    int result = -1;
    test_kit_reset();
    test_kit_type("/MOON\r\r");
    EXPECT_EQ(list_menu_show(list, 0, &result), 1);
    EXPECT_STREQ(last_find, "MOON");
    test_kit_reset();
    test_kit_type("/\r\r");
    EXPECT_EQ(list_menu_show(list, 1, &result), 2);
    EXPECT_EQ(result, 1);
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
