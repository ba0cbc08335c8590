// The escapes of the ANSI interpreter other than its common case: control
// sequences acted on by their final byte, and the byte-by-byte reading of
// escapes, sequences and control strings, which content cut into pieces
// and the rarer forms go through. Relies on viewer/grid.cpp, rendition.
#pragma once

#include <climits>
#include <cstdint>

#include "viewer/ansi.h"

// value * 10 + digit, saturated at INT32_MAX.
inline int32_t escape_add_digit(int32_t value, uint32_t digit) {
    const int64_t next = int64_t{value} * 10 + digit;
    return next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

// Cursor arithmetic on values that are never negative: saturates instead of
// wrapping so that row and col stay >= 0 whatever the file says.
inline int32_t escape_add_saturated(int32_t a, int32_t b) {
    return a > INT32_MAX - b ? INT32_MAX : a + b;
}

// Acts on the sequence whose parameters are in s (param_count of them, and
// private_mark); true when it emptied the grid.
bool escape_dispatch(AnsiState* s, CellGrid* grid, uint8_t final_byte);
// After ESC [: the parameters start afresh.
void escape_begin_csi(AnsiState* s);
// One step in a state other than Ground: the rest of an escape, of a
// sequence or of a control string, as far as [p, end) goes; returns where
// it stopped. *emptied as escape_dispatch.
const uint8_t* escape_step(AnsiState* s, CellGrid* grid, const uint8_t* p, const uint8_t* end,
                           bool* emptied);
