// SAUCE metadata at the end of art files: where the art content ends and
// how wide character art was drawn.
#pragma once

#include <cstdint>

// Returns content_length (art bytes before the SAUCE record, its comment
// block and the first Ctrl-Z) and stores the record's width (DataType 1
// TInfo1) or 0 in *sauce_width. Reads only.
int32_t sauce_scan(const uint8_t* data, int32_t length, int32_t* sauce_width);
