// Showing art: the short view (up to 23 rows) or the pager, an 80-column
// window that moves sideways over wider art, and the end screens with the
// art's credits and the file's web address.
#pragma once

#include <cstdint>

#include "viewer/ansi.h"

constexpr int PAGER_WINDOW_ROWS = 23; // art rows on screen
constexpr int PAGER_PAGE_STEP = 22;   // one row of the previous page stays
constexpr int PAGER_BATCH_KEYS = 41;  // typed-ahead keys applied per drawing
constexpr int SIDEWAYS_STEP = 8;      // columns the window moves for Left / Right
constexpr int SCREEN_COLUMNS = 80;

// Shows a whole downloaded file (finds its content itself) and returns when
// the caller is done. Neither changes nor frees bytes.
void art_view(const uint8_t* bytes, int32_t length, const char* web_address);
// Sends grid row `row`, columns left to left + 79, as 80 character bytes with
// the colour sequences needed (bright colours as the caller's charset wants
// them, see term_format_rendition). Cells outside the grid are blank.
void render_row(const CellGrid* grid, int32_t row, int32_t left = 0);
