// The ANSI art interpreter: CP437 bytes, control characters and escape
// sequences replayed into a grid of 16-bit cells (low byte character, high
// byte attribute in SGR colour order). The parser's state is a public
// record, so content can be fed in pieces (tests, fuzzing).
#pragma once

#include <cstdint>

constexpr uint16_t BLANK_CELL = 0x0720; // space, light grey on black
constexpr int32_t GRID_MAX_ROW = 20000; // rows 0..20000 take characters
constexpr int32_t GRID_MIN_WIDTH = 80;
constexpr int32_t GRID_MAX_WIDTH = 400;
constexpr int32_t GRID_FIRST_CAPACITY = 256; // rows of the first allocation, then doubled
constexpr int ANSI_MAX_PARAMS = 16;          // parameters kept; later ones are dropped

struct CellGrid {
    int32_t width = 0;         // cells per row, 80..400
    int32_t rows = 0;          // rows that exist; after interpretation the art's height
    int32_t capacity = 0;      // rows allocated
    uint16_t* cells = nullptr; // capacity x width cells, owned (grid_free)
    int32_t ice = 0;           // 1: the blink bit means a bright background (iCE colours)
    // Bookkeeping that keeps ESC[2J as cheap as the rows written before it:
    // rows below `ready` hold initialised cells, those from `rows` on blank
    // ones, and `written` lists the rows written since the grid was last
    // emptied, so that emptying blanks only those.
    int32_t ready = 0;
    int32_t* written = nullptr; // GRID_MAX_ROW + 1 row numbers, then as many flags; owned
    int32_t written_count = 0;  // -1: the list could not be made, emptying blanks every row
};

// Where the escape parser stands between two bytes.
enum AnsiParse : int32_t {
    ANSI_GROUND = 0,
    ANSI_ESCAPE = 1,           // after ESC
    ANSI_CSI_PARAMS = 2,       // after ESC [, reading parameter bytes
    ANSI_CSI_INTERMEDIATE = 3, // after a 0x20-0x2F byte: the sequence will be ignored
    ANSI_CONTROL_STRING = 4,   // after ESC ] P _ ^ or X: text that places nothing
    ANSI_STRING_ESCAPE = 5,    // an ESC inside a control string: ESC \ ends it
};

struct AnsiState {
    int32_t col = 0; // cursor column; may equal or pass width (next character wraps)
    int32_t row = 0; // cursor row, never negative
    int32_t fg = 7;  // SGR colour numbers 0..7
    int32_t bg = 0;
    int32_t bold = 0;      // 0 or 1
    int32_t blink = 0;     // 0 or 1
    int32_t saved_col = 0; // ESC[s
    int32_t saved_row = 0;
    // The control sequence being read.
    int32_t parse = ANSI_GROUND;
    int32_t params[ANSI_MAX_PARAMS] = {};
    int32_t param_count = 0;   // parameters stored, 0..16
    int32_t value = 0;         // the parameter being read, saturated at INT32_MAX
    int32_t has_digit = 0;     // the parameter being read has a digit
    int32_t has_separator = 0; // a ";" came: the sequence has parameters
    int32_t private_mark = 0;  // a "?" came, as in ESC[?33h
};

// Row `row` (0..20000), making every missing row up to it blank. Null when
// the cells cannot be grown (the grid is then as before the growth) or row
// is out of range.
uint16_t* grid_row(CellGrid* grid, int32_t row);
void grid_free(CellGrid* grid);
// Notes that row (0..20000, made) holds more than blank cells, so that
// grid_empty blanks it again; whatever writes cells calls it.
void grid_mark_written(CellGrid* grid, int32_t row);
// Empties the grid (ESC[2J): no rows, and the rows written since it was last
// emptied blank again for when they are made anew; costs those rows only.
void grid_empty(CellGrid* grid);
// A new empty grid sauce_width wide, clamped to 80..400.
CellGrid grid_make(int32_t sauce_width);
// Cuts rows to the art's height: up to the last row holding a cell that is
// not a space on black without blink. The cells of the rows cut are
// refilled if they are made again.
void grid_cut_height(CellGrid* grid);

// Replays length more bytes into grid; a sequence may end in one piece and
// go on in the next. Dropping the state afterwards drops an unfinished one.
void ansi_feed(AnsiState* state, CellGrid* grid, const uint8_t* bytes, int32_t length);

// Interprets content_length bytes into a new grid of width sauce_width
// (clamped to 80..400) and cuts it to the art's height. sauce_ice is the
// SAUCE record's iCE flag; the content's ESC[?33h / ESC[?33l override it.
CellGrid ansi_interpret(const uint8_t* content, int32_t content_length, int32_t sauce_width,
                        int32_t sauce_ice = 0);
