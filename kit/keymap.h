// The key translator: the caller's bytes turned into character and
// extended-key events by the kit's table of escape sequences and control
// keys. A plain record driven by bytes and explicit times; it never reads a
// clock, so a caller can run it at any pace (tests pass time by hand).
#pragma once

#include <cstdint>

#include "kit/kit.h"

constexpr int KEYMAP_SEQUENCE_MAX = 7;    // bytes of the longest sequence (ESC [ H ESC [ 2 J)
constexpr int KEYMAP_WAIT_MS = 250;       // longest gap between the bytes of one sequence
constexpr int KEYMAP_SEQUENCE_COUNT = 70; // rows of the table
constexpr int KEYMAP_REPORT_DIGITS = 3;   // digits of a cursor report's row or column at most
constexpr int KEYMAP_REPORT_MAX = 4 + 2 * KEYMAP_REPORT_DIGITS; // ESC [ 999 ; 999 R
constexpr int KEYMAP_PENDING_MAX =
    KEYMAP_REPORT_MAX > KEYMAP_SEQUENCE_MAX ? KEYMAP_REPORT_MAX : KEYMAP_SEQUENCE_MAX;

// Event kind beside KIT_EVENT_CHARACTER / KIT_EVENT_EXTENDED: the terminal's
// answer to a cursor position query (ESC [ row ; column R), never a key.
constexpr int KEYMAP_CURSOR_REPORT = 2;

// One row of the table: the bytes a terminal sends and the PC scan code.
struct KeySequence {
    const char* bytes; // no NUL inside, so the row is a C string
    uint8_t scan_code;
    const char* name; // for tests and traces
};

// The table, KEYMAP_SEQUENCE_COUNT rows.
extern const KeySequence KEYMAP_TABLE[KEYMAP_SEQUENCE_COUNT];

// Bytes collected while they may still become a sequence.
struct KeyTranslator {
    uint8_t pending[KEYMAP_PENDING_MAX]; // oldest first
    int count;                           // 0..KEYMAP_PENDING_MAX
    int64_t last_byte_ms;                // arrival of the newest pending byte
    bool after_cr;                       // the last byte fed was CR: an LF is its second half
    int report_row;                      // of the last KEYMAP_CURSOR_REPORT event
    int report_column;                   // of the last KEYMAP_CURSOR_REPORT event
};

// Empties the translator.
void keymap_reset(KeyTranslator* translator);

// Adds one byte that arrived at at_ms. Call keymap_take (with at_ms) until it
// returns false first, so that what had been decided by then goes out before
// the new byte joins; a translator kept that way always has room. Enter may
// come as CR, CR LF or a bare LF: an LF right after a CR is dropped, any
// other LF is taken as a CR.
void keymap_feed(KeyTranslator* translator, uint8_t byte, int64_t at_ms);

// Delivers the next event that the pending bytes give at now_ms: true with
// *event filled (those bytes leave the translator), false while the pending
// bytes are still the beginning of a longer sequence within the wait, or when
// nothing is pending. An event of kind KEYMAP_CURSOR_REPORT carries no key:
// the position is in report_row / report_column.
bool keymap_take(KeyTranslator* translator, int64_t now_ms, KitInputEvent* event);

// When the pending bytes resolve by time alone (ms, same clock as the
// arrivals), or -1 when nothing is pending.
int64_t keymap_deadline(const KeyTranslator& translator);
