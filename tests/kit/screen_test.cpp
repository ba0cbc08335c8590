// The kit's own screen sequences: size answers taken within bounds, the
// bottom-row notice cut to its row, and its removal.
#include <gtest/gtest.h>

#include <string>

#include "kit/screen.h"

namespace {

TEST(KitScreen, SizeAnswersTakenWithinBounds) {
    struct {
        const char* name;
        int columns, rows;           // as reported
        bool taken;                  // screen_take_size's result
        int want_columns, want_rows; // starting from 80 x 25
    } cases[] = {
        {"usual", 80, 25, true, 80, 25},
        {"tall", 80, 50, true, 80, 50},
        {"24 rows", 80, 24, true, 80, 24},
        {"short: 20 rows used", 80, 10, true, 80, 20},
        {"one row", 1, 1, true, 40, 20},
        {"very tall: 100 used", 80, 300, true, 80, 100},
        {"wide", 132, 43, true, 132, 43},
        {"very wide", 998, 60, true, 255, 60},
        {"absurdly wide: that side left", 5000, 60, true, 80, 60},
        {"unknown sides", 0, 0, false, 80, 25},
        {"only rows known", 0, 40, true, 80, 40},
        {"only columns known", 100, 0, true, 100, 25},
        {"the far corner itself: no screen", 999, 999, false, 80, 25},
        {"negative", -5, -80, false, 80, 25},
    };
    for (const auto& c : cases) {
        ScreenSize size;
        EXPECT_EQ(screen_take_size(c.columns, c.rows, &size), c.taken) << c.name;
        EXPECT_EQ(size.columns, c.want_columns) << c.name;
        EXPECT_EQ(size.rows, c.want_rows) << c.name;
    }
}

std::string notice(const char* text, int columns, int rows) {
    ScreenSize size;
    size.columns = columns;
    size.rows = rows;
    char out[SCREEN_BYTES_MAX];
    size_t n = screen_bottom_notice(text, size, out);
    EXPECT_LT(n, static_cast<size_t>(SCREEN_BYTES_MAX));
    return std::string(out, n);
}

TEST(KitScreen, BottomRowNotice) {
    const std::string save = "\x1b"
                             "7\x1b[s";
    const std::string restore = "\x1b[u\x1b"
                                "8";
    const std::string colour = "\x1b[0;1;37;41m";
    const std::string tail = "\x1b[K\x1b[0m" + restore;
    struct {
        const char* name;
        std::string text;
        int columns, rows;
        std::string shown; // the text as it reaches the row
    } cases[] = {
        {"plain", "Press a key", 80, 25, "Press a key"},
        {"on the last of 50 rows", "x", 80, 50, "x"},
        {"CP437 letters kept", "A\xa4o \xdb", 80, 25, "A\xa4o \xdb"},
        {"cut at a control byte", "one\r\ntwo", 80, 25, "one"},
        {"cut at an escape", "a\x1b[2Jb", 80, 25, "a"},
        {"cut at DEL",
         "ab\x7f"
         "c",
         80, 25, "ab"},
        {"empty", "", 80, 25, ""},
        {"one column short of the row", std::string(100, 'w'), 80, 25, std::string(79, 'w')},
        {"widest row", std::string(300, 'w'), 255, 100, std::string(254, 'w')},
    };
    for (const auto& c : cases) {
        std::string want =
            save + "\x1b[" + std::to_string(c.rows) + ";1H" + colour + c.shown + tail;
        EXPECT_EQ(notice(c.text.c_str(), c.columns, c.rows), want) << c.name;
    }
    EXPECT_EQ(notice(nullptr, 80, 25), save + "\x1b[25;1H" + colour + tail); // no text
}

TEST(KitScreen, BottomRowClear) {
    ScreenSize size;
    size.rows = 38;
    char out[SCREEN_BYTES_MAX];
    size_t n = screen_bottom_clear(size, out);
    EXPECT_EQ(std::string(out, n), "\x1b"
                                   "7\x1b[s\x1b[38;1H\x1b[0m\x1b[K\x1b[u\x1b"
                                   "8");
}

} // namespace
