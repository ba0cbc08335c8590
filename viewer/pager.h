// Showing art: the short view (up to 23 rows) or the pager, an 80-column
// window that moves sideways over wider art, and the end screens with the
// art's credits and the file's web address.
#pragma once

#include <cstdint>

#include "viewer/ansi.h"

constexpr int PAGER_WINDOW_ROWS = 23; // art rows on a 25-row screen
constexpr int PAGER_FOOTER_ROWS = 2;  // the rule and the key help under the window
constexpr int PAGER_BATCH_KEYS = 41;  // typed-ahead keys applied per drawing
constexpr int SIDEWAYS_STEP = 8;      // columns the window moves for Left / Right
constexpr int SCREEN_COLUMNS = 80;

// How the caller left a view: done with it, or on to the next or previous
// file of the list it came from.
enum ViewExit { VIEW_LEAVE = 0, VIEW_NEXT = 1, VIEW_PREVIOUS = 2 };

// The files N and P can open from this view; none for a file seen alone.
struct ViewNeighbours {
    bool next = false;
    bool previous = false;
};

// Shows a whole downloaded file (finds its content itself) and returns when
// the caller is done, saying how. The screen's height is read at each
// redraw: art of up to rows - 2 takes the short view (rows - 3 for art
// wider than 80 columns, whose sideways help takes a row), taller art the
// pager with a window of rows - 2. Left and Right move the window over wide
// art. N and P leave only towards a neighbour there is; otherwise they do
// nothing. Neither changes nor frees bytes.
ViewExit art_view(const uint8_t* bytes, int32_t length, const char* web_address,
                  ViewNeighbours neighbours = {});
// Sends grid row `row`, columns left to left + 79, as 80 character bytes with
// the colour sequences needed (bright colours as the caller's charset wants
// them, see term_format_rendition). Cells outside the grid are blank.
void render_row(const CellGrid* grid, int32_t row, int32_t left = 0);
// Sends count cells (at most 80) as render_row sends a row's: a colour
// sequence where the attribute differs from *last_attribute (-1: none sent
// yet), which is updated; bytes below 32 and 255 as spaces. ice: the blink
// bit means a bright background (the grid's iCE flag).
void render_cells(const uint16_t* cells, int32_t count, int* last_attribute, bool ice);
// Sends only the colour sequence of attribute, when it differs from
// *last_attribute (which is updated).
void render_attribute(int attribute, int* last_attribute, bool ice);
