// The ANSI art interpreter: CP437 bytes, control characters and escape
// sequences replayed into a grid of 16-bit cells (low byte character, high
// byte attribute in SGR colour order).
#pragma once

#include <cstdint>

constexpr uint16_t BLANK_CELL = 0x0720;  // space, light grey on black
constexpr int32_t GRID_MAX_ROW = 20000;  // rows 0..20000 take characters
constexpr int32_t GRID_MIN_WIDTH = 80;
constexpr int32_t GRID_MAX_WIDTH = 400;

struct CellGrid {
    int32_t width = 0;          // cells per row, 80..400
    int32_t rows = 0;           // rows that exist; after interpretation the art's height
    int32_t capacity = 0;       // rows allocated
    uint16_t* cells = nullptr;  // capacity x width cells, owned (grid_free)
};

// Row `row` (0..20000), making every missing row up to it blank. Null when
// the cells cannot be grown (the grid is then as before the growth).
uint16_t* grid_row(CellGrid* grid, int32_t row);
void grid_free(CellGrid* grid);

// Interprets content_length bytes into a new grid of width sauce_width
// (clamped to 80..400) and cuts it to the art's height.
CellGrid ansi_interpret(const uint8_t* content, int32_t content_length, int32_t sauce_width);
