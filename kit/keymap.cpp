// The key translator and its table. The table lists every sequence a caller's
// terminal may send for a key the kit knows (VT52, VT100/xterm, PC-ANSI BBS
// terminals, WordStar-style control keys); the matching rules work on the
// pending bytes alone, so a sequence may arrive split over any number of reads.
#include "kit/keymap.h"

#include <cstring>

namespace {

constexpr uint8_t SCAN_F1 = 59;     // F1..F10 are 59..68
constexpr uint8_t SCAN_F11 = 133;   // F11
constexpr uint8_t SCAN_F12 = 134;   // F12
constexpr uint8_t SCAN_HOME = 71;   // Home
constexpr uint8_t SCAN_UP = 72;     // Up
constexpr uint8_t SCAN_PGUP = 73;   // PgUp
constexpr uint8_t SCAN_LEFT = 75;   // Left
constexpr uint8_t SCAN_RIGHT = 77;  // Right
constexpr uint8_t SCAN_END = 79;    // End
constexpr uint8_t SCAN_DOWN = 80;   // Down
constexpr uint8_t SCAN_PGDN = 81;   // PgDn
constexpr uint8_t SCAN_INSERT = 82; // Insert
constexpr uint8_t SCAN_DELETE = 83; // Delete

constexpr uint8_t fkey(int n) {
    return n <= 10 ? static_cast<uint8_t>(SCAN_F1 + n - 1) : (n == 11 ? SCAN_F11 : SCAN_F12);
}

} // namespace

// VT52 and VT100 terminals without function keys: the keypad in its
// application modes (VT52 "ESC ? letter", VT100 "ESC O lower-case letter")
// gives digit n as Fn for the digits 1 to 7 ("q" to "w").
const KeySequence KEYMAP_TABLE[KEYMAP_SEQUENCE_COUNT] = {
    {"\x1b"
     "A",
     SCAN_UP, "ESC A"},
    {"\x1b[A", SCAN_UP, "ESC [ A"},
    {"\x1bOA", SCAN_UP, "ESC O A"},
    {"\x05", SCAN_UP, "Ctrl-E"},
    {"\x1b"
     "B",
     SCAN_DOWN, "ESC B"},
    {"\x1b[B", SCAN_DOWN, "ESC [ B"},
    {"\x1bOB", SCAN_DOWN, "ESC O B"},
    {"\x18", SCAN_DOWN, "Ctrl-X"},
    {"\x1b"
     "C",
     SCAN_RIGHT, "ESC C"},
    {"\x1b[C", SCAN_RIGHT, "ESC [ C"},
    {"\x1bOC", SCAN_RIGHT, "ESC O C"},
    {"\x04", SCAN_RIGHT, "Ctrl-D"},
    {"\x1b"
     "D",
     SCAN_LEFT, "ESC D"},
    {"\x1b[D", SCAN_LEFT, "ESC [ D"},
    {"\x1bOD", SCAN_LEFT, "ESC O D"},
    {"\x13", SCAN_LEFT, "Ctrl-S"},
    {"\x1bH", SCAN_HOME, "ESC H"},
    {"\x1b[H", SCAN_HOME, "ESC [ H"},
    {"\x1b[1~", SCAN_HOME, "ESC [ 1 ~"},
    {"\x1b[L", SCAN_HOME, "ESC [ L"},
    {"\x1bOH", SCAN_HOME, "ESC O H"},
    {"\x1bK", SCAN_END, "ESC K"},
    {"\x1b[K", SCAN_END, "ESC [ K"},
    {"\x1b[F", SCAN_END, "ESC [ F"},
    {"\x1b[4~", SCAN_END, "ESC [ 4 ~"},
    {"\x1bOK", SCAN_END, "ESC O K"},
    {"\x1b[M", SCAN_PGUP, "ESC [ M"},
    {"\x1b[5~", SCAN_PGUP, "ESC [ 5 ~"},
    {"\x1b[V", SCAN_PGUP, "ESC [ V"},
    {"\x1b[H\x1b[2J", SCAN_PGDN, "ESC [ H ESC [ 2 J"},
    {"\x1b[6~", SCAN_PGDN, "ESC [ 6 ~"},
    {"\x1b[U", SCAN_PGDN, "ESC [ U"},
    {"\x1bOP", fkey(1), "ESC O P"},
    {"\x1bOQ", fkey(2), "ESC O Q"},
    {"\x1bOR", fkey(3), "ESC O R"},
    {"\x1bOS", fkey(4), "ESC O S"},
    {"\x1b[11~", fkey(1), "ESC [ 11 ~"},
    {"\x1b[12~", fkey(2), "ESC [ 12 ~"},
    {"\x1b[13~", fkey(3), "ESC [ 13 ~"},
    {"\x1b[14~", fkey(4), "ESC [ 14 ~"},
    {"\x1b[15~", fkey(5), "ESC [ 15 ~"},
    {"\x1b[17~", fkey(6), "ESC [ 17 ~"},
    {"\x1b[18~", fkey(7), "ESC [ 18 ~"},
    {"\x1b[19~", fkey(8), "ESC [ 19 ~"},
    {"\x1b[20~", fkey(9), "ESC [ 20 ~"},
    {"\x1b[21~", fkey(10), "ESC [ 21 ~"},
    {"\x1b[23~", fkey(11), "ESC [ 23 ~"},
    {"\x1b[24~", fkey(12), "ESC [ 24 ~"},
    {"\x1bP", fkey(1), "ESC P"},
    {"\x1bQ", fkey(2), "ESC Q"},
    {"\x1b?q", fkey(1), "ESC ? q"},
    {"\x1b?r", fkey(2), "ESC ? r"},
    {"\x1b?s", fkey(3), "ESC ? s"},
    {"\x1b?t", fkey(4), "ESC ? t"},
    {"\x1b?u", fkey(5), "ESC ? u"},
    {"\x1b?v", fkey(6), "ESC ? v"},
    {"\x1b?w", fkey(7), "ESC ? w"},
    {"\x1bOq", fkey(1), "ESC O q"},
    {"\x1bOr", fkey(2), "ESC O r"},
    {"\x1bOs", fkey(3), "ESC O s"},
    {"\x1bOt", fkey(4), "ESC O t"},
    {"\x1bOu", fkey(5), "ESC O u"},
    {"\x1bOv", fkey(6), "ESC O v"},
    {"\x1bOw", fkey(7), "ESC O w"},
    {"\x1b[2~", SCAN_INSERT, "ESC [ 2 ~"},
    {"\x16", SCAN_INSERT, "Ctrl-V"},
    {"\x16\t", SCAN_INSERT, "Ctrl-V Tab"},
    {"\x1b[3~", SCAN_DELETE, "ESC [ 3 ~"},
    {"\x7f", SCAN_DELETE, "DEL"},
    {"\x07", SCAN_DELETE, "Ctrl-G"},
};

namespace {

// What the table says about the pending bytes.
struct Match {
    int complete_length;  // longest row the pending bytes begin with, 0: none
    uint8_t scan_code;    // that row's scan code
    bool longer_possible; // the pending bytes begin a longer row
};

Match match_pending(const KeyTranslator& t) {
    Match m{0, 0, false};
    for (const KeySequence& row : KEYMAP_TABLE) {
        int length = static_cast<int>(std::strlen(row.bytes));
        if (length <= t.count) {
            if (length > m.complete_length && std::memcmp(row.bytes, t.pending, length) == 0) {
                m.complete_length = length;
                m.scan_code = row.scan_code;
            }
        } else if (std::memcmp(row.bytes, t.pending, t.count) == 0) {
            m.longer_possible = true;
        }
    }
    return m;
}

void drop_front(KeyTranslator* t, int n) {
    std::memmove(t->pending, t->pending + n, static_cast<size_t>(t->count - n));
    t->count -= n;
}

} // namespace

void keymap_reset(KeyTranslator* translator) {
    translator->count = 0;
    translator->last_byte_ms = 0;
}

void keymap_feed(KeyTranslator* translator, uint8_t byte, int64_t at_ms) {
    // Pending bytes that are not the start of a longer row are always
    // decided, so a translator emptied by keymap_take holds at most
    // KEYMAP_SEQUENCE_MAX - 1; a byte beyond that is a caller's bug, dropped.
    if (translator->count >= KEYMAP_SEQUENCE_MAX) {
        return;
    }
    translator->pending[translator->count++] = byte;
    translator->last_byte_ms = at_ms;
}

bool keymap_take(KeyTranslator* translator, int64_t now_ms, KitInputEvent* event) {
    if (translator->count == 0) {
        return false;
    }
    Match m = match_pending(*translator);
    if (m.longer_possible && now_ms - translator->last_byte_ms < KEYMAP_WAIT_MS) {
        return false;
    }
    // Bytes that can no longer grow into a row are decided now; waiting
    // would give the same answer later.
    if (m.complete_length > 0) {
        *event = {KIT_EVENT_EXTENDED, 1, m.scan_code};
        drop_front(translator, m.complete_length);
    } else {
        *event = {KIT_EVENT_CHARACTER, 1, translator->pending[0]};
        drop_front(translator, 1);
    }
    return true;
}

int64_t keymap_deadline(const KeyTranslator& translator) {
    return translator.count == 0 ? -1 : translator.last_byte_ms + KEYMAP_WAIT_MS;
}
