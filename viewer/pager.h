// Showing art: the short view (up to 23 rows) or the pager, and the end
// screens with the file's web address.
#pragma once

#include <cstdint>

#include "viewer/ansi.h"

constexpr int PAGER_WINDOW_ROWS = 23; // art rows on screen
constexpr int PAGER_PAGE_STEP = 22;   // one row of the previous page stays
constexpr int PAGER_BATCH_KEYS = 41;  // typed-ahead keys applied per drawing
constexpr int SCREEN_COLUMNS = 80;

// Shows a whole downloaded file (finds its content itself) and returns when
// the caller is done. Neither changes nor frees bytes.
void art_view(const uint8_t* bytes, int32_t length, const char* web_address);
// Sends grid row `row` as 80 character bytes with the colour sequences needed.
void render_row(const CellGrid* grid, int32_t row);
