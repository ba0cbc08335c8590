// SAUCE metadata at the end of art files: where the art content ends and
// how wide character art was drawn.
#pragma once

#include <cstdint>

constexpr int SAUCE_TITLE_SIZE = 36;  // 35 bytes and a NUL
constexpr int SAUCE_AUTHOR_SIZE = 21; // 20 bytes and a NUL
constexpr int SAUCE_GROUP_SIZE = 21;
constexpr int SAUCE_DATE_SIZE = 11; // "CCYY-MM-DD" and a NUL

// Who made the art, from its SAUCE record: trailing spaces and NULs
// trimmed, control bytes, 127 and 255 shown as "?"; empty when absent.
struct SauceCredits {
    char title[SAUCE_TITLE_SIZE] = {};
    char author[SAUCE_AUTHOR_SIZE] = {};
    char group[SAUCE_GROUP_SIZE] = {};
    char date[SAUCE_DATE_SIZE] = {}; // empty unless the record holds a date
};

// Returns content_length (art bytes before the SAUCE record, its comment
// block and the first Ctrl-Z) and stores the record's width (DataType 1
// TInfo1) or 0 in *sauce_width, and when ice is given, 1 when the record
// asks for iCE colours (DataType 1, TFlags bit 0), else 0. Reads only.
int32_t sauce_scan(const uint8_t* data, int32_t length, int32_t* sauce_width,
                   int32_t* ice = nullptr);

// The credits of the file's SAUCE record (all empty when it has none).
SauceCredits sauce_credits(const uint8_t* data, int32_t length);
