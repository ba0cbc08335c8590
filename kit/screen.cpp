// The screen sequences. The cursor is saved both ways (ESC 7 for VT-style
// terminals, which also saves the colours; CSI s for ANSI-BBS ones) so the
// door's next output lands where it left off.
#include "kit/screen.h"

#include <cstdio>

namespace {

constexpr const char* SAVE = "\x1b"
                             "7\x1b[s";
constexpr const char* RESTORE = "\x1b[u\x1b"
                                "8";
constexpr const char* NOTICE_COLOUR = "\x1b[0;1;37;41m"; // bright white on red
constexpr const char* PLAIN = "\x1b[0m";

int clamp(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

bool usable(int side) {
    return side > 0 && side < SCREEN_NO_ANSWER;
}

} // namespace

bool screen_take_size(int columns, int rows, ScreenSize* size) {
    bool taken = false;
    if (usable(columns)) {
        size->columns = clamp(columns, SCREEN_MIN_COLUMNS, SCREEN_MAX_COLUMNS);
        taken = true;
    }
    if (usable(rows)) {
        size->rows = clamp(rows, SCREEN_MIN_ROWS, SCREEN_MAX_ROWS);
        taken = true;
    }
    return taken;
}

size_t screen_bottom_notice(const char* text, const ScreenSize& size, char* out) {
    int room = size.columns - 1;
    int length = 0;
    while (text && length < room && static_cast<unsigned char>(text[length]) >= 0x20 &&
           text[length] != 0x7f) {
        ++length;
    }
    int n = std::snprintf(out, SCREEN_BYTES_MAX, "%s\x1b[%d;1H%s%.*s\x1b[K%s%s", SAVE, size.rows,
                          NOTICE_COLOUR, length, text ? text : "", PLAIN, RESTORE);
    return n < 0 ? 0 : (n < SCREEN_BYTES_MAX ? static_cast<size_t>(n) : SCREEN_BYTES_MAX - 1);
}

size_t screen_bottom_clear(const ScreenSize& size, char* out) {
    int n = std::snprintf(out, SCREEN_BYTES_MAX, "%s\x1b[%d;1H%s\x1b[K%s", SAVE, size.rows, PLAIN,
                          RESTORE);
    return n < 0 ? 0 : static_cast<size_t>(n);
}
