// Placeholder until the viewer lands.
#include "viewer/pager.h"
#include "viewer/sauce.h"
int32_t sauce_scan(const uint8_t*, int32_t length, int32_t* w) { *w = 0; return length; }
uint16_t* grid_row(CellGrid*, int32_t) { return nullptr; }
void grid_free(CellGrid*) {}
CellGrid ansi_interpret(const uint8_t*, int32_t, int32_t) { return {}; }
void art_view(const uint8_t*, int32_t, const char*) {}
void render_row(const CellGrid*, int32_t) {}
