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
constexpr uint8_t ESC = 27;         // starts a sequence
constexpr uint8_t CR = 13;          // carriage return: Enter
constexpr uint8_t LF = 10;          // line feed: Enter's second half, or Enter alone

constexpr uint8_t fkey(int n) {
    return n <= 10 ? static_cast<uint8_t>(SCAN_F1 + n - 1) : (n == 11 ? SCAN_F11 : SCAN_F12);
}

} // namespace

// VT52 and VT100 terminals without function keys: the keypad in its
// application modes (VT52 "ESC ? letter", VT100 "ESC O lower-case letter")
// gives digit n as Fn for the digits 1 to 7 ("q" to "w").
constexpr KeySequence KEYMAP_TABLE[KEYMAP_SEQUENCE_COUNT] = {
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
// Every row filled: a row too few would leave a null one at the end.
static_assert(KEYMAP_TABLE[KEYMAP_SEQUENCE_COUNT - 1].bytes != nullptr,
              "the key table has a row for every count");

namespace {

// What the table says about the pending bytes.
struct Match {
    int complete_length;  // longest row the pending bytes begin with, 0: none
    uint8_t scan_code;    // that row's scan code
    bool longer_possible; // the pending bytes begin a longer row
};

// Where the pending bytes stand against ESC [ row ; column R, each number
// of 1 to KEYMAP_REPORT_DIGITS digits.
enum ReportMatch { REPORT_NO, REPORT_PREFIX, REPORT_COMPLETE };

bool is_digit(uint8_t b) {
    return b >= '0' && b <= '9';
}

ReportMatch match_report(const KeyTranslator& t, int* row, int* column) {
    if (t.count < 1 || t.pending[0] != ESC) {
        return REPORT_NO;
    }
    if (t.count < 2) {
        return REPORT_PREFIX;
    }
    if (t.pending[1] != '[') {
        return REPORT_NO;
    }
    int numbers[2] = {0, 0};
    int field = 0;  // 0 the row, 1 the column
    int digits = 0; // of the current number
    for (int i = 2; i < t.count; ++i) {
        uint8_t b = t.pending[i];
        if (is_digit(b) && digits < KEYMAP_REPORT_DIGITS) {
            numbers[field] = numbers[field] * 10 + (b - '0');
            ++digits;
        } else if (b == ';' && field == 0 && digits > 0) {
            field = 1;
            digits = 0;
        } else if (b == 'R' && field == 1 && digits > 0 && i == t.count - 1) {
            *row = numbers[0];
            *column = numbers[1];
            return REPORT_COMPLETE;
        } else {
            return REPORT_NO;
        }
    }
    return REPORT_PREFIX;
}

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
    *translator = KeyTranslator{};
}

void keymap_feed(KeyTranslator* translator, uint8_t byte, int64_t at_ms) {
    bool after_cr = translator->after_cr;
    translator->after_cr = (byte == CR);
    if (byte == LF) {
        if (after_cr) {
            return;
        }
        byte = CR;
    }
    // Pending bytes that are not the start of a longer row or report are
    // always decided, so a translator emptied by keymap_take holds at most
    // KEYMAP_PENDING_MAX - 1; a byte beyond that is a caller's bug, dropped.
    if (translator->count >= KEYMAP_PENDING_MAX) {
        return;
    }
    translator->pending[translator->count++] = byte;
    translator->last_byte_ms = at_ms;
}

bool keymap_take(KeyTranslator* translator, int64_t now_ms, KitInputEvent* event) {
    if (translator->count == 0) {
        return false;
    }
    int row = 0;
    int column = 0;
    ReportMatch report = match_report(*translator, &row, &column);
    if (report == REPORT_COMPLETE) {
        *event = {KEYMAP_CURSOR_REPORT, 1, 0};
        translator->report_row = row;
        translator->report_column = column;
        translator->count = 0;
        return true;
    }
    Match m = match_pending(*translator);
    bool longer_possible = m.longer_possible || report == REPORT_PREFIX;
    if (longer_possible && now_ms - translator->last_byte_ms < KEYMAP_WAIT_MS) {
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
