// Control sequences by their final byte, and escapes, sequences and
// control strings read a byte at a time, for content in pieces.
#include "viewer/escape.h"

#include "viewer/rendition.h"

namespace {

constexpr uint8_t BYTE_BEL = 7;
constexpr uint8_t BYTE_ESC = 27;
constexpr int32_t SGR_ICE_MODE = 33; // ESC[?33h: the blink bit means a bright background

void erase_line(AnsiState* s, CellGrid* grid) {
    if (s->row > GRID_MAX_ROW) {
        return;
    }
    uint16_t* line = grid_row(grid, s->row);
    if (line == nullptr || s->col >= grid->width) {
        return;
    }
    grid_mark_written(grid, s->row);
    const uint16_t blank = static_cast<uint16_t>(((16 * s->bg + 7) << 8) | ' ');
    for (int32_t c = s->col; c < grid->width; ++c) {
        line[c] = blank;
    }
}

} // namespace

bool escape_dispatch(AnsiState* s, CellGrid* grid, uint8_t final_byte) {
    const int32_t count = s->param_count;
    const int32_t p1 = count >= 1 ? s->params[0] : 0;
    const int32_t n = p1 > 0 ? p1 : 1;
    switch (final_byte) {
    case 'm':
        rendition_apply(s);
        return false;
    case 'A': // cursor up, stops at the top
        s->row = s->row > n ? s->row - n : 0;
        return false;
    case 'B': // cursor down, no bound: rows past 20000 just take nothing
        s->row = escape_add_saturated(s->row, n);
        return false;
    case 'C': { // cursor forward, at most to width (the wrap column)
        const int64_t col = static_cast<int64_t>(s->col) + n;
        s->col = col > grid->width ? grid->width : static_cast<int32_t>(col);
        return false;
    }
    case 'D': // cursor back
        s->col = s->col > n ? s->col - n : 0;
        return false;
    case 'H': // cursor position, not held to the grid
    case 'f':
        if (count == 0) {
            s->row = 0;
            s->col = 0;
        } else {
            s->row = (p1 > 1 ? p1 : 1) - 1;
            const int32_t p2 = count >= 2 ? s->params[1] : 0;
            s->col = count == 1 ? 0 : (p2 > 1 ? p2 : 1) - 1;
        }
        return false;
    case 'J': // only ESC[2J: the art starts again on an empty grid
        if (count >= 1 && p1 == 2) {
            grid_empty(grid);
            s->row = 0;
            s->col = 0;
            return true;
        }
        return false;
    case 'K':
        erase_line(s, grid);
        return false;
    case 's':
        s->saved_col = s->col;
        s->saved_row = s->row;
        return false;
    case 'u':
        s->col = s->saved_col;
        s->row = s->saved_row;
        return false;
    case 't': // ESC[1;r;g;bt foreground, ESC[0;r;g;bt background, in true colour
        if (count == 4 && (p1 == 0 || p1 == 1)) {
            rendition_set_rgb(s, p1 == 0, s->params[1], s->params[2], s->params[3]);
        }
        return false;
    case 'h': // ESC[?33h: the blink bit means a bright background
    case 'l':
        if (s->private_mark) {
            for (int32_t i = 0; i < count; ++i) {
                if (s->params[i] == SGR_ICE_MODE) {
                    grid->ice = final_byte == 'h' ? 1 : 0;
                }
            }
        }
        return false;
    default: // everything else, other private modes included
        return false;
    }
}

namespace {

void store_param(AnsiState* s, int32_t value) {
    if (s->param_count < ANSI_MAX_PARAMS) {
        s->params[s->param_count++] = value;
    }
}

// Reads parameter bytes from p on, one at a time; returns after the final
// byte, or at end with the sequence still open. *emptied as escape_dispatch.
const uint8_t* csi_params(AnsiState* s, CellGrid* grid, const uint8_t* p, const uint8_t* end,
                          bool* emptied) {
    int32_t value = s->value;
    int32_t has_digit = s->has_digit;
    while (p < end) {
        const uint8_t b = *p++;
        if (b >= '0' && b <= '9') {
            value = escape_add_digit(value, b - '0');
            has_digit = 1;
        } else if (b == ';') {
            store_param(s, has_digit ? value : 0);
            s->has_separator = 1;
            value = 0;
            has_digit = 0;
        } else if (b == '?') {
            s->private_mark = 1;
        } else if (b >= 0x3A && b <= 0x3F) {
            // ":", "<", "=", ">": passed over
        } else if (b >= 0x20 && b <= 0x2F) {
            s->parse = ANSI_CSI_INTERMEDIATE;
            break;
        } else {
            if (s->has_separator || has_digit) {
                store_param(s, has_digit ? value : 0);
            }
            s->parse = ANSI_GROUND;
            *emptied = escape_dispatch(s, grid, b);
            break;
        }
    }
    s->value = value;
    s->has_digit = has_digit;
    return p;
}

} // namespace

void escape_begin_csi(AnsiState* s) {
    s->parse = ANSI_CSI_PARAMS;
    s->param_count = 0;
    s->value = 0;
    s->has_digit = 0;
    s->has_separator = 0;
    s->private_mark = 0;
}

const uint8_t* escape_step(AnsiState* s, CellGrid* grid, const uint8_t* p, const uint8_t* end,
                           bool* emptied) {
    switch (s->parse) {
    case ANSI_ESCAPE:
        if (*p == '[') {
            escape_begin_csi(s);
            return p + 1;
        }
        if (*p == ']' || *p == 'P' || *p == '_' || *p == '^' || *p == 'X') {
            // OSC, DCS, APC, PM, SOS: a string for the terminal, not art.
            s->parse = ANSI_CONTROL_STRING;
            return p + 1;
        }
        // The ESC is dropped; the byte is taken as if it had not come.
        s->parse = ANSI_GROUND;
        return p;
    case ANSI_CSI_PARAMS:
        return csi_params(s, grid, p, end, emptied);
    case ANSI_CSI_INTERMEDIATE: // the final byte ends an ignored sequence
        if (*p < 0x20 || *p > 0x2F) {
            s->parse = ANSI_GROUND;
        }
        return p + 1;
    case ANSI_CONTROL_STRING: // runs to BEL or ESC
        while (p < end && *p != BYTE_BEL && *p != BYTE_ESC) {
            ++p;
        }
        if (p < end) {
            s->parse = *p == BYTE_BEL ? ANSI_GROUND : ANSI_STRING_ESCAPE;
            ++p;
        }
        return p;
    default: // ANSI_STRING_ESCAPE: ESC \ ends the string, any other ESC starts a sequence
        if (*p == '\\') {
            s->parse = ANSI_GROUND;
            return p + 1;
        }
        s->parse = ANSI_ESCAPE;
        return p;
    }
}
