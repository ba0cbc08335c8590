// The key translator: every sequence of the table, whole and split, the
// 250 ms rule at the edges, and bytes that start no sequence. Time is passed
// by hand; nothing sleeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/keymap.h"

namespace {

// An event written compactly: 'c' character or 'x' extended, and the byte.
struct Ev {
    char kind;
    int code;
    bool operator==(const Ev& o) const {
        return kind == o.kind && code == o.code;
    }
};
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << e.kind << e.code;
}
Ev ch(int c) {
    return {'c', c};
}
Ev ext(int scan) {
    return {'x', scan};
}
// A cursor report: row and column folded into one number for the table.
Ev rep(int row, int column) {
    return {'r', row * 1000 + column};
}

// A piece of input: bytes arriving together at at_ms.
struct Chunk {
    std::string bytes;
    int64_t at_ms;
};

struct Driver {
    KeyTranslator t;
    std::vector<Ev> events;
    Driver() {
        keymap_reset(&t);
    }

    void take_all(int64_t now) {
        KitInputEvent e{};
        while (keymap_take(&t, now, &e)) {
            EXPECT_EQ(e.from_remote, 1);
            if (e.kind == KEYMAP_CURSOR_REPORT) {
                events.push_back(rep(t.report_row, t.report_column));
            } else {
                events.push_back(e.kind == KIT_EVENT_EXTENDED ? ext(e.key_byte) : ch(e.key_byte));
            }
        }
    }
    // Feeds as the input side does: what was decided when a byte arrives
    // goes out before the byte joins.
    void feed(const Chunk& c) {
        for (char b : c.bytes) {
            take_all(c.at_ms);
            keymap_feed(&t, static_cast<uint8_t>(b), c.at_ms);
        }
        take_all(c.at_ms);
    }
};

// Feeds the chunks, then lets time run out after the last one.
std::vector<Ev> translate(const std::vector<Chunk>& chunks) {
    Driver d;
    int64_t last = 0;
    for (const Chunk& c : chunks) {
        d.feed(c);
        last = c.at_ms;
    }
    d.take_all(last + KEYMAP_WAIT_MS);
    EXPECT_EQ(d.t.count, 0);
    return d.events;
}

constexpr int UP = 72, DOWN = 80, RIGHT = 77, LEFT = 75, HOME = 71, END = 79, PGUP = 73, PGDN = 81,
              INS = 82, DEL = 83;
constexpr int F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67,
              F10 = 68, F11 = 133, F12 = 134;

// What a caller's terminal sends and the key the door must see.
const struct {
    const char* bytes;
    int scan;
} KEYS[] = {
    {"\x1b"
     "A",
     UP},
    {"\x1b[A", UP},
    {"\x1bOA", UP},
    {"\x05", UP},
    {"\x1b"
     "B",
     DOWN},
    {"\x1b[B", DOWN},
    {"\x1bOB", DOWN},
    {"\x18", DOWN},
    {"\x1b"
     "C",
     RIGHT},
    {"\x1b[C", RIGHT},
    {"\x1bOC", RIGHT},
    {"\x04", RIGHT},
    {"\x1b"
     "D",
     LEFT},
    {"\x1b[D", LEFT},
    {"\x1bOD", LEFT},
    {"\x13", LEFT},
    {"\x1bH", HOME},
    {"\x1b[H", HOME},
    {"\x1b[1~", HOME},
    {"\x1b[L", HOME},
    {"\x1bOH", HOME},
    {"\x1bK", END},
    {"\x1b[K", END},
    {"\x1b[F", END},
    {"\x1b[4~", END},
    {"\x1bOK", END},
    {"\x1b[M", PGUP},
    {"\x1b[5~", PGUP},
    {"\x1b[V", PGUP},
    {"\x1b[H\x1b[2J", PGDN},
    {"\x1b[6~", PGDN},
    {"\x1b[U", PGDN},
    {"\x1bOP", F1},
    {"\x1bOQ", F2},
    {"\x1bOR", F3},
    {"\x1bOS", F4},
    {"\x1b[11~", F1},
    {"\x1b[12~", F2},
    {"\x1b[13~", F3},
    {"\x1b[14~", F4},
    {"\x1b[15~", F5},
    {"\x1b[17~", F6},
    {"\x1b[18~", F7},
    {"\x1b[19~", F8},
    {"\x1b[20~", F9},
    {"\x1b[21~", F10},
    {"\x1b[23~", F11},
    {"\x1b[24~", F12},
    {"\x1bP", F1},
    {"\x1bQ", F2},
    {"\x1b?q", F1},
    {"\x1b?r", F2},
    {"\x1b?s", F3},
    {"\x1b?t", F4},
    {"\x1b?u", F5},
    {"\x1b?v", F6},
    {"\x1b?w", F7},
    {"\x1bOq", F1},
    {"\x1bOr", F2},
    {"\x1bOs", F3},
    {"\x1bOt", F4},
    {"\x1bOu", F5},
    {"\x1bOv", F6},
    {"\x1bOw", F7},
    {"\x1b[2~", INS},
    {"\x16", INS},
    {"\x16\t", INS},
    {"\x1b[3~", DEL},
    {"\x7f", DEL},
    {"\x07", DEL},
};

std::string shown(const std::string& bytes) {
    std::string s;
    for (char c : bytes) {
        s += (c == 0x1b) ? std::string("ESC ") : std::to_string(static_cast<uint8_t>(c)) + " ";
    }
    return s;
}

TEST(Keymap, TableHoldsSeventyDistinctSequencesAndNoOthers) {
    ASSERT_EQ(sizeof KEYS / sizeof KEYS[0], 70u);
    for (int i = 0; i < KEYMAP_SEQUENCE_COUNT; ++i) {
        const char* row = KEYMAP_TABLE[i].bytes;
        ASSERT_LE(std::strlen(row), static_cast<size_t>(KEYMAP_SEQUENCE_MAX))
            << KEYMAP_TABLE[i].name;
        bool listed = false;
        for (const auto& k : KEYS) {
            listed =
                listed || (std::strcmp(k.bytes, row) == 0 && k.scan == KEYMAP_TABLE[i].scan_code);
        }
        EXPECT_TRUE(listed) << KEYMAP_TABLE[i].name;
        for (int j = 0; j < i; ++j) {
            EXPECT_STRNE(KEYMAP_TABLE[j].bytes, row) << KEYMAP_TABLE[i].name;
        }
    }
}

TEST(Keymap, EverySequenceWholeGivesItsKey) {
    for (const auto& k : KEYS) {
        EXPECT_EQ(translate({{k.bytes, 1000}}), std::vector<Ev>{ext(k.scan)}) << shown(k.bytes);
    }
}

TEST(Keymap, EverySequenceSplitAtEveryByteGivesItsKey) {
    for (const auto& k : KEYS) {
        std::string s = k.bytes;
        for (size_t cut = 1; cut < s.size(); ++cut) {
            EXPECT_EQ(translate({{s.substr(0, cut), 0}, {s.substr(cut), 249}}),
                      std::vector<Ev>{ext(k.scan)})
                << shown(s) << " cut after " << cut;
        }
        std::vector<Chunk> bytewise;
        for (size_t i = 0; i < s.size(); ++i) {
            bytewise.push_back({s.substr(i, 1), static_cast<int64_t>(i) * 249});
        }
        EXPECT_EQ(translate(bytewise), std::vector<Ev>{ext(k.scan)}) << shown(s) << " bytewise";
    }
}

TEST(Keymap, CompleteSequenceGoesOutWithoutWaiting) {
    struct {
        const char* name;
        std::string bytes;
        std::vector<Ev> at_once; // events before any time passes
    } cases[] = {
        {"cursor up", "\x1b[A", {ext(UP)}},
        {"PgDn, the longest", "\x1b[H\x1b[2J", {ext(PGDN)}},
        {"Home is the start of PgDn: held", "\x1b[H", {}},
        {"Ctrl-V may grow into Ctrl-V Tab: held", "\x16", {}},
        {"DEL", "\x7f", {ext(DEL)}},
        {"two keys typed ahead", "\x1b[A\x1b[B", {ext(UP), ext(DOWN)}},
        {"key then text", "\x1b[6~ab", {ext(PGDN), ch('a'), ch('b')}},
        {"text starts no sequence", "hi\r\n", {ch('h'), ch('i'), ch(13)}},
        {"a cursor report is no key", "\x1b[24;80R", {rep(24, 80)}},
        {"the largest report", "\x1b[999;999R", {rep(999, 999)}},
        {"NUL passes", std::string("\0", 1), {ch(0)}},
    };
    for (const auto& c : cases) {
        Driver d;
        d.feed({c.bytes, 0});
        EXPECT_EQ(d.events, c.at_once) << c.name;
    }
}

TEST(Keymap, WaitRuleAtItsEdges) {
    struct {
        const char* name;
        std::vector<Chunk> input;
        std::vector<Ev> expected;
    } cases[] = {
        {"lone Esc", {{"\x1b", 0}}, {ch(27)}},
        {"Esc then a byte that starts nothing", {{"\x1b", 0}, {"x", 10}}, {ch(27), ch('x')}},
        {"Esc then a space at once", {{"\x1b ", 0}}, {ch(27), ch(' ')}},
        {"Esc Esc then A: Esc, then Up",
         {{"\x1b\x1b"
           "A",
           0}},
         {ch(27), ext(UP)}},
        {"broken CSI", {{"\x1b[1x", 0}}, {ch(27), ch('['), ch('1'), ch('x')}},
        {"CSI cut off", {{"\x1b[", 0}}, {ch(27), ch('[')}},
        {"ESC [ 1 alone: no row that short", {{"\x1b[1", 0}}, {ch(27), ch('['), ch('1')}},
        {"Home alone, after the wait", {{"\x1b[H", 0}}, {ext(HOME)}},
        {"Home then Esc x", {{"\x1b[H\x1bx", 0}}, {ext(HOME), ch(27), ch('x')}},
        {"Home then ESC [ 2 cut off", {{"\x1b[H\x1b[2", 0}}, {ext(HOME), ch(27), ch('['), ch('2')}},
        {"Home then Up", {{"\x1b[H\x1b[A", 0}}, {ext(HOME), ext(UP)}},
        {"Ctrl-V alone is Insert", {{"\x16", 0}}, {ext(INS)}},
        {"Ctrl-V then a", {{"\x16", 0}, {"a", 100}}, {ext(INS), ch('a')}},
        {"gap of 250 ms ends the sequence", {{"\x1b", 0}, {"[A", 250}}, {ch(27), ch('['), ch('A')}},
        {"gap of 249 ms does not", {{"\x1b", 0}, {"[", 249}, {"A", 498}}, {ext(UP)}},
        {"CR LF is one Enter", {{"\r\n", 0}}, {ch(13)}},
        {"CR LF split, late", {{"\r", 0}, {"\n", 5000}}, {ch(13)}},
        {"LF alone is Enter", {{"\n", 0}}, {ch(13)}},
        {"LF LF: two", {{"\n\n", 0}}, {ch(13), ch(13)}},
        {"CR CR LF: two", {{"\r\r\n", 0}}, {ch(13), ch(13)}},
        {"CR LF LF: two", {{"\r\n\n", 0}}, {ch(13), ch(13)}},
        {"LF after a key", {{"\x1b[A\n", 0}}, {ext(UP), ch(13)}},
        {"report split at every gap under the wait",
         {{"\x1b", 0}, {"[5", 200}, {"0;", 400}, {"80", 600}, {"R", 800}},
         {rep(50, 80)}},
        {"report then keys", {{"\x1b[25;80Rab", 0}}, {rep(25, 80), ch('a'), ch('b')}},
        {"report cut off: its bytes as typed",
         {{"\x1b[25;8", 0}},
         {ch(27), ch('['), ch('2'), ch('5'), ch(';'), ch('8')}},
        {"four digits: no report",
         {{"\x1b[1000;1R", 0}},
         {ch(27), ch('['), ch('1'), ch('0'), ch('0'), ch('0'), ch(';'), ch('1'), ch('R')}},
        {"no column: no report",
         {{"\x1b[25;R", 0}},
         {ch(27), ch('['), ch('2'), ch('5'), ch(';'), ch('R')}},
        {"no row: no report", {{"\x1b[;5R", 0}}, {ch(27), ch('['), ch(';'), ch('5'), ch('R')}},
        {"Home-like start, then a report", {{"\x1b[1;1R", 0}}, {rep(1, 1)}},
        {"ESC [ 1 ~ is still Home", {{"\x1b[1~", 0}}, {ext(HOME)}},
        {"Ctrl-E X S D", {{"\x05\x18\x13\x04", 0}}, {ext(UP), ext(DOWN), ext(LEFT), ext(RIGHT)}},
        {"high bytes are characters", {{"\xb0\xff", 0}}, {ch(0xb0), ch(0xff)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translate(c.input), c.expected) << c.name;
    }
}

TEST(Keymap, DeadlineIsTheEndOfTheWait) {
    Driver d;
    EXPECT_EQ(keymap_deadline(d.t), -1);
    d.feed({"\x1b", 1000});
    EXPECT_EQ(keymap_deadline(d.t), 1000 + KEYMAP_WAIT_MS);
    d.take_all(1000 + KEYMAP_WAIT_MS - 1);
    EXPECT_TRUE(d.events.empty());
    d.feed({"[", 1200}); // each further byte restarts the wait
    EXPECT_EQ(keymap_deadline(d.t), 1200 + KEYMAP_WAIT_MS);
    d.feed({"H", 1300});
    d.take_all(1300 + KEYMAP_WAIT_MS - 1);
    EXPECT_TRUE(d.events.empty());
    d.take_all(1300 + KEYMAP_WAIT_MS);
    EXPECT_EQ(d.events, std::vector<Ev>{ext(HOME)});
    EXPECT_EQ(keymap_deadline(d.t), -1);
}

} // namespace
