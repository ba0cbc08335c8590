// What the kit itself asks of and draws on the caller's screen, as bytes
// built by pure functions: the size query, the size answers taken within
// the bounds the door works with, and the one-line notice on the bottom row
// (drawn and taken away with the cursor saved and restored around it).
#pragma once

#include <cstddef>

constexpr int SCREEN_DEFAULT_COLUMNS = 80; // a terminal that never says
constexpr int SCREEN_DEFAULT_ROWS = 25;    // a terminal that never says
constexpr int SCREEN_MIN_ROWS = 20;        // fewer rows than this: drawn as 20
constexpr int SCREEN_MAX_ROWS = 100;       // more rows than this: only 100 used
constexpr int SCREEN_MIN_COLUMNS = 40;     // columns are reported within these
constexpr int SCREEN_MAX_COLUMNS = 255;    // bounds (the door draws 80 wide)
constexpr int SCREEN_NO_ANSWER = 999;      // a report of the far corner asked for: no real screen
constexpr int SCREEN_BYTES_MAX = 320;      // room for any sequence built here

// The cursor position query: save the cursor, move to the far corner (a
// terminal stops at its last row and column), ask where it is, restore.
constexpr const char SCREEN_SIZE_QUERY[] = "\x1b"
                                           "7\x1b[999;999H\x1b[6n\x1b"
                                           "8";

struct ScreenSize {
    int columns = SCREEN_DEFAULT_COLUMNS;
    int rows = SCREEN_DEFAULT_ROWS;
};

// Takes a size the terminal reported into *size, each side clamped to the
// bounds above. A side of 0 (unknown) or SCREEN_NO_ANSWER and beyond leaves
// that side as it was. False when neither side was taken.
bool screen_take_size(int columns, int rows, ScreenSize* size);

// The notice `text` (CP437, cut at the first control byte and to one
// column short of the row, so the last row never scrolls) on the bottom row
// of a screen of this size, the cursor and colours saved before and restored
// after. Returns the bytes written to out (at most SCREEN_BYTES_MAX).
size_t screen_bottom_notice(const char* text, const ScreenSize& size, char* out);

// Clears the bottom row the same way. Returns the bytes written to out.
size_t screen_bottom_clear(const ScreenSize& size, char* out);
