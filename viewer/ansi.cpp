// The cell grid and the ANSI interpreter that fills it. The grid is one heap
// block grown by doubling (std::realloc); the parser works on an AnsiState
// record byte by byte, with a fast path for runs of plain characters.
#include "viewer/ansi.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t BYTE_NUL = 0;
constexpr uint8_t BYTE_BEL = 7;
constexpr uint8_t BYTE_TAB = 9;
constexpr uint8_t BYTE_LF = 10;
constexpr uint8_t BYTE_CR = 13;
constexpr uint8_t BYTE_ESC = 27;
constexpr int32_t TAB_STOP = 8; // columns between tab stops

// Bytes that the ground state places as characters: all but NUL, BEL, TAB,
// LF, CR and ESC.
struct PlacedTable {
    bool placed[256];
    constexpr PlacedTable() : placed() {
        for (int b = 0; b < 256; ++b) {
            placed[b] = b != BYTE_NUL && b != BYTE_BEL && b != BYTE_TAB && b != BYTE_LF &&
                        b != BYTE_CR && b != BYTE_ESC;
        }
    }
};
constexpr PlacedTable PLACED;

// Cursor arithmetic on values that are never negative: saturates instead of
// wrapping so that row and col stay >= 0 whatever the file says.
int32_t add_saturated(int32_t a, int32_t b) {
    return a > INT32_MAX - b ? INT32_MAX : a + b;
}

uint16_t attribute_of(const AnsiState* s) {
    return static_cast<uint16_t>((s->fg + 8 * s->bold) + 16 * (s->bg + 8 * s->blink));
}

constexpr size_t WRITTEN_LIST_SIZE = GRID_MAX_ROW + 1; // row numbers, then as many flags

// Notes that row (made, 0..20000) holds more than blank cells, so that
// ESC[2J blanks it. Without the list (it could not be made) ESC[2J blanks
// every row instead.
void mark_written(CellGrid* grid, int32_t row) {
    if (grid->written_count < 0) {
        return;
    }
    if (grid->written == nullptr) {
        // Row numbers and one flag byte per row, in one block.
        grid->written = static_cast<int32_t*>(
            std::calloc(WRITTEN_LIST_SIZE * sizeof(int32_t) + WRITTEN_LIST_SIZE, 1));
        if (grid->written == nullptr) {
            grid->written_count = -1;
            return;
        }
    }
    uint8_t* flags = reinterpret_cast<uint8_t*>(grid->written + WRITTEN_LIST_SIZE);
    if (flags[row] == 0) {
        flags[row] = 1;
        grid->written[grid->written_count++] = row;
    }
}

// The cells of row `row` for writing, null when it takes no characters. An
// existing row, the common case, costs no call.
uint16_t* cursor_row(CellGrid* grid, int32_t row) {
    uint16_t* line;
    if (row < grid->rows) {
        line = grid->cells + static_cast<size_t>(row) * grid->width;
    } else {
        line = row > GRID_MAX_ROW ? nullptr : grid_row(grid, row);
        if (line == nullptr) {
            return nullptr;
        }
    }
    mark_written(grid, row);
    return line;
}

// ESC[2J: no rows, and those written so far blank again for when they are
// made anew.
void grid_empty(CellGrid* grid) {
    const size_t width = static_cast<size_t>(grid->width);
    auto blank = [&](int32_t row) {
        uint16_t* line = grid->cells + static_cast<size_t>(row) * width;
        for (size_t c = 0; c < width; ++c) {
            line[c] = BLANK_CELL;
        }
    };
    if (grid->written_count < 0) {
        for (int32_t r = 0; r < grid->rows; ++r) {
            blank(r);
        }
    } else if (grid->written != nullptr) {
        uint8_t* flags = reinterpret_cast<uint8_t*>(grid->written + WRITTEN_LIST_SIZE);
        for (int32_t i = 0; i < grid->written_count; ++i) {
            const int32_t row = grid->written[i];
            flags[row] = 0;
            if (row < grid->ready) {
                blank(row);
            }
        }
        grid->written_count = 0;
    }
    grid->rows = 0;
}

// Places the run of plain characters that starts at p; returns where it ends.
const uint8_t* place_run(AnsiState* s, CellGrid* grid, const uint8_t* p, const uint8_t* end) {
    const uint16_t attr = static_cast<uint16_t>(attribute_of(s) << 8);
    while (p < end && PLACED.placed[*p]) {
        if (s->col >= grid->width) {
            // Left past the last column by a cursor move.
            s->col = 0;
            s->row = add_saturated(s->row, 1);
        }
        uint16_t* line = cursor_row(grid, s->row);
        if (line == nullptr) {
            // Dropped with the cursor left in place, so every later character
            // of the run is dropped the same way.
            while (p < end && PLACED.placed[*p]) {
                ++p;
            }
            break;
        }
        uint16_t* cell = line + s->col;
        const uint8_t* stop = end - p > grid->width - s->col ? p + (grid->width - s->col) : end;
        // Eight bytes at a time while none is below 32: every byte the
        // ground state does not place is a control byte.
        while (stop - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (((word - 0x2020202020202020ull) & ~word & 0x8080808080808080ull) != 0) {
                break;
            }
            for (int i = 0; i < 8; ++i) {
                cell[i] = static_cast<uint16_t>(attr | p[i]);
            }
            cell += 8;
            p += 8;
        }
        while (p < stop && PLACED.placed[*p]) {
            *cell++ = static_cast<uint16_t>(attr | *p++);
        }
        s->col = static_cast<int32_t>(cell - line);
        if (s->col == grid->width) {
            // The last column filled: the cursor goes on at the next row at
            // once, so that a CR LF or a cursor move after it starts there.
            s->col = 0;
            s->row = add_saturated(s->row, 1);
        }
    }
    return p;
}

void ground_control(AnsiState* s, uint8_t b, int32_t width) {
    switch (b) {
    case BYTE_TAB: {
        int64_t next = static_cast<int64_t>(s->col / TAB_STOP) * TAB_STOP + TAB_STOP;
        s->col = next >= width ? width - 1 : static_cast<int32_t>(next);
        break;
    }
    case BYTE_LF:
        s->row = add_saturated(s->row, 1);
        break;
    case BYTE_CR:
        s->col = 0;
        break;
    case BYTE_ESC:
        s->parse = ANSI_ESCAPE;
        break;
    default: // NUL and BEL
        break;
    }
}

// The VGA text palette in SGR order, normal colours then bright.
constexpr uint8_t PALETTE[16][3] = {
    {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},    {0, 0, 170},   {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 85, 85},   {85, 255, 85}, {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255},
};
constexpr int32_t CUBE_LEVELS[6] = {0, 95, 135, 175, 215, 255}; // the 6x6x6 part of 256 colours

// The palette entry among the first `count` nearest to r, g, b (0..255
// each) by squared distance; a tie goes to the lower number.
int32_t nearest_colour(int32_t r, int32_t g, int32_t b, int32_t count) {
    int32_t best = 0;
    int32_t best_distance = INT32_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dr = r - PALETTE[i][0];
        const int32_t dg = g - PALETTE[i][1];
        const int32_t db = b - PALETTE[i][2];
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// A colour given as red, green and blue (above 255 taken as 255) becomes
// the nearest of the 16 for the foreground, bright ones as bold, or of the
// 8 for the background, blink untouched.
void set_rgb(AnsiState* s, bool background, int32_t r, int32_t g, int32_t b) {
    r = r > 255 ? 255 : r;
    g = g > 255 ? 255 : g;
    b = b > 255 ? 255 : b;
    if (background) {
        s->bg = nearest_colour(r, g, b, 8);
    } else {
        const int32_t colour = nearest_colour(r, g, b, 16);
        s->fg = colour & 7;
        s->bold = colour >> 3;
    }
}

// One of the 256 colours: the 16, the colour cube, the greys.
void set_indexed(AnsiState* s, bool background, int32_t index) {
    if (index < 16) {
        set_rgb(s, background, PALETTE[index][0], PALETTE[index][1], PALETTE[index][2]);
    } else if (index < 232) {
        const int32_t cube = index - 16;
        set_rgb(s, background, CUBE_LEVELS[cube / 36], CUBE_LEVELS[cube / 6 % 6],
                CUBE_LEVELS[cube % 6]);
    } else {
        const int32_t grey = 8 + 10 * (index - 232);
        set_rgb(s, background, grey, grey, grey);
    }
}

// 38;5;n, 48;5;n, 38;2;r;g;b or 48;2;r;g;b starting at params[i]; returns
// the index of its last parameter. A group cut short by the end of the
// parameters, or an index above 255, takes them all with no effect.
int32_t extended_colour(AnsiState* s, int32_t i) {
    const int32_t count = s->param_count;
    const bool background = s->params[i] == 48;
    const int32_t* group = s->params + i;
    if (group[1] == 5) {
        if (i + 2 >= count) {
            return count - 1;
        }
        if (group[2] <= 255) {
            set_indexed(s, background, group[2]);
        }
        return i + 2;
    }
    if (i + 4 >= count) {
        return count - 1;
    }
    set_rgb(s, background, group[2], group[3], group[4]);
    return i + 4;
}

void set_rendition(AnsiState* s) {
    if (s->param_count == 0) {
        s->fg = 7;
        s->bg = 0;
        s->bold = 0;
        s->blink = 0;
        return;
    }
    for (int32_t i = 0; i < s->param_count; ++i) {
        int32_t p = s->params[i];
        if (p == 0) {
            s->fg = 7;
            s->bg = 0;
            s->bold = 0;
            s->blink = 0;
        } else if (p == 1) {
            s->bold = 1;
        } else if (p == 5 || p == 6) {
            s->blink = 1;
        } else if (p == 7) {
            // No reverse mode: the colours swap, and a second 7 swaps back.
            int32_t fg = s->fg;
            s->fg = s->bg;
            s->bg = fg;
        } else if (p == 22) {
            s->bold = 0;
        } else if (p == 25) {
            s->blink = 0;
        } else if (p >= 30 && p <= 37) {
            s->fg = p - 30;
        } else if ((p == 38 || p == 48) && i + 1 < s->param_count &&
                   (s->params[i + 1] == 5 || s->params[i + 1] == 2)) {
            i = extended_colour(s, i);
        } else if (p == 39) {
            s->fg = 7;
        } else if (p >= 40 && p <= 47) {
            s->bg = p - 40;
        } else if (p == 49) {
            s->bg = 0;
        }
    }
}

void erase_line(AnsiState* s, CellGrid* grid) {
    if (s->row > GRID_MAX_ROW) {
        return;
    }
    uint16_t* line = cursor_row(grid, s->row);
    if (line == nullptr || s->col >= grid->width) {
        return;
    }
    const uint16_t blank = static_cast<uint16_t>(((16 * s->bg + 7) << 8) | ' ');
    for (int32_t c = s->col; c < grid->width; ++c) {
        line[c] = blank;
    }
}

void dispatch(AnsiState* s, CellGrid* grid, uint8_t final_byte) {
    const int32_t count = s->param_count;
    const int32_t p1 = count >= 1 ? s->params[0] : 0;
    const int32_t n = p1 > 0 ? p1 : 1;
    switch (final_byte) {
    case 'A': // cursor up, stops at the top
        s->row = s->row > n ? s->row - n : 0;
        break;
    case 'B': // cursor down, no bound: rows past 20000 just take nothing
        s->row = add_saturated(s->row, n);
        break;
    case 'C': { // cursor forward, at most to width (the wrap column)
        int64_t col = static_cast<int64_t>(s->col) + n;
        s->col = col > grid->width ? grid->width : static_cast<int32_t>(col);
        break;
    }
    case 'D': // cursor back
        s->col = s->col > n ? s->col - n : 0;
        break;
    case 'H': // cursor position, not held to the grid
    case 'f':
        if (count == 0) {
            s->row = 0;
            s->col = 0;
        } else {
            s->row = (p1 > 1 ? p1 : 1) - 1;
            int32_t p2 = count >= 2 ? s->params[1] : 0;
            s->col = count == 1 ? 0 : (p2 > 1 ? p2 : 1) - 1;
        }
        break;
    case 'J': // only ESC[2J: the art starts again on an empty grid
        if (count >= 1 && p1 == 2) {
            grid_empty(grid);
            s->row = 0;
            s->col = 0;
        }
        break;
    case 'K':
        erase_line(s, grid);
        break;
    case 'm':
        set_rendition(s);
        break;
    case 't': // ESC[1;r;g;bt foreground, ESC[0;r;g;bt background, in true colour
        if (count == 4 && (p1 == 0 || p1 == 1)) {
            set_rgb(s, p1 == 0, s->params[1], s->params[2], s->params[3]);
        }
        break;
    case 'h': // ESC[?33h: the blink bit means a bright background
    case 'l':
        if (s->private_mark) {
            for (int32_t i = 0; i < count; ++i) {
                if (s->params[i] == 33) {
                    grid->ice = final_byte == 'h' ? 1 : 0;
                }
            }
        }
        break;
    case 's':
        s->saved_col = s->col;
        s->saved_row = s->row;
        break;
    case 'u':
        s->col = s->saved_col;
        s->row = s->saved_row;
        break;
    default: // everything else, private modes included
        break;
    }
}

void store_param(AnsiState* s, int32_t value) {
    if (s->param_count < ANSI_MAX_PARAMS) {
        s->params[s->param_count++] = value;
    }
}

void csi_begin(AnsiState* s) {
    s->parse = ANSI_CSI_PARAMS;
    s->param_count = 0;
    s->value = 0;
    s->has_digit = 0;
    s->has_separator = 0;
    s->private_mark = 0;
}

// Reads parameter bytes from p on; returns after the final byte, or at end
// with the sequence still open.
const uint8_t* csi_params(AnsiState* s, CellGrid* grid, const uint8_t* p, const uint8_t* end) {
    int32_t value = s->value;
    int32_t has_digit = s->has_digit;
    while (p < end) {
        const uint8_t b = *p++;
        if (b >= '0' && b <= '9') {
            int64_t next = int64_t{value} * 10 + (b - '0');
            value = next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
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
            dispatch(s, grid, b);
            break;
        }
    }
    s->value = value;
    s->has_digit = has_digit;
    return p;
}

// Rows from..upto-1 (allocated) become BLANK_CELL: the first by cells, the
// rest as copies of it.
void fill_blank_rows(CellGrid* grid, int32_t from, int32_t upto) {
    const size_t width = static_cast<size_t>(grid->width);
    uint16_t* first = grid->cells + static_cast<size_t>(from) * width;
    if (from >= upto) {
        return;
    }
    for (size_t c = 0; c < width; ++c) {
        first[c] = BLANK_CELL;
    }
    for (int32_t r = from + 1; r < upto; ++r) {
        std::memcpy(grid->cells + static_cast<size_t>(r) * width, first, width * sizeof *first);
    }
}

// Blank: every cell a space (32) with an attribute below 16, that is
// background 0 and no blink; so cell & 0xF0FF is 0x0020. Four cells a step.
bool row_is_blank(const uint16_t* line, size_t width) {
    size_t c = 0;
    for (; c + 4 <= width; c += 4) {
        uint64_t word;
        std::memcpy(&word, line + c, sizeof word);
        if ((word & 0xF0FFF0FFF0FFF0FFull) != 0x0020002000200020ull) {
            return false;
        }
    }
    for (; c < width; ++c) {
        if ((line[c] & 0xF0FF) != 0x0020) {
            return false;
        }
    }
    return true;
}

} // namespace

uint16_t* grid_row(CellGrid* grid, int32_t row) {
    if (row < 0 || row > GRID_MAX_ROW || grid->width <= 0) {
        return nullptr;
    }
    const size_t width = static_cast<size_t>(grid->width);
    if (grid->ready < grid->rows) {
        grid->ready = grid->rows; // a grid made by hand
    }
    while (grid->rows <= row) {
        if (grid->rows == grid->ready) {
            if (grid->ready == grid->capacity) {
                int32_t capacity = grid->capacity == 0 ? GRID_FIRST_CAPACITY : grid->capacity * 2;
                void* grown = std::realloc(grid->cells, static_cast<size_t>(capacity) * width *
                                                            sizeof(uint16_t));
                if (grown == nullptr) {
                    return nullptr;
                }
                grid->cells = static_cast<uint16_t*>(grown);
                grid->capacity = capacity;
            }
            int32_t upto = row + 1 < grid->capacity ? row + 1 : grid->capacity;
            fill_blank_rows(grid, grid->ready, upto);
            grid->ready = upto;
        }
        // Rows below ready that are not made are blank already.
        grid->rows = row + 1 < grid->ready ? row + 1 : grid->ready;
    }
    return grid->cells + static_cast<size_t>(row) * width;
}

void grid_free(CellGrid* grid) {
    std::free(grid->cells);
    std::free(grid->written);
    grid->cells = nullptr;
    grid->written = nullptr;
    grid->written_count = 0;
    grid->rows = 0;
    grid->ready = 0;
    grid->capacity = 0;
}

CellGrid grid_make(int32_t sauce_width) {
    CellGrid grid;
    grid.width = sauce_width < GRID_MIN_WIDTH   ? GRID_MIN_WIDTH
                 : sauce_width > GRID_MAX_WIDTH ? GRID_MAX_WIDTH
                                                : sauce_width;
    return grid;
}

void grid_cut_height(CellGrid* grid) {
    const size_t width = static_cast<size_t>(grid->width);
    while (grid->rows > 0 &&
           row_is_blank(grid->cells + static_cast<size_t>(grid->rows - 1) * width, width)) {
        --grid->rows;
    }
    // The rows cut may hold spaces in colour: made again, they are refilled.
    grid->ready = grid->rows;
}

void ansi_feed(AnsiState* s, CellGrid* grid, const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length <= 0) {
        return;
    }
    const uint8_t* p = bytes;
    const uint8_t* end = bytes + length;
    while (p < end) {
        switch (s->parse) {
        case ANSI_GROUND:
            if (PLACED.placed[*p]) {
                p = place_run(s, grid, p, end);
            } else if (*p == BYTE_ESC && end - p >= 2 && p[1] == '[') {
                // The common ESC [ in one step.
                csi_begin(s);
                p = csi_params(s, grid, p + 2, end);
            } else {
                ground_control(s, *p++, grid->width);
            }
            break;
        case ANSI_ESCAPE:
            if (*p == '[') {
                ++p;
                csi_begin(s);
            } else if (*p == ']' || *p == 'P' || *p == '_' || *p == '^' || *p == 'X') {
                // OSC, DCS, APC, PM, SOS: a string for the terminal, not art.
                ++p;
                s->parse = ANSI_CONTROL_STRING;
            } else {
                // The ESC is dropped; the byte is taken as if it had not come.
                s->parse = ANSI_GROUND;
            }
            break;
        case ANSI_CSI_PARAMS:
            p = csi_params(s, grid, p, end);
            break;
        case ANSI_CSI_INTERMEDIATE: // the final byte ends an ignored sequence
            if (*p < 0x20 || *p > 0x2F) {
                s->parse = ANSI_GROUND;
            }
            ++p;
            break;
        case ANSI_CONTROL_STRING: // runs to BEL or ESC
            while (p < end && *p != BYTE_BEL && *p != BYTE_ESC) {
                ++p;
            }
            if (p < end) {
                s->parse = *p == BYTE_BEL ? ANSI_GROUND : ANSI_STRING_ESCAPE;
                ++p;
            }
            break;
        default: // ANSI_STRING_ESCAPE: ESC \ ends the string, any other ESC starts a sequence
            if (*p == '\\') {
                ++p;
                s->parse = ANSI_GROUND;
            } else {
                s->parse = ANSI_ESCAPE;
            }
            break;
        }
    }
}

CellGrid ansi_interpret(const uint8_t* content, int32_t content_length, int32_t sauce_width,
                        int32_t sauce_ice) {
    CellGrid grid = grid_make(sauce_width);
    grid.ice = sauce_ice ? 1 : 0;
    AnsiState state;
    ansi_feed(&state, &grid, content, content_length);
    grid_cut_height(&grid);
    return grid;
}
