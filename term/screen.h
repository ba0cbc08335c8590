// The frame of every browsing screen (title bar, path line, rule, key help)
// and the cannot-show / too-big notice with a web address.
#pragma once

#include "term/messages.h"

constexpr int SCREEN_ROWS_MIN = 20;  // a shorter screen is drawn as this many rows
constexpr int SCREEN_ROWS_MAX = 100; // a taller one: only this many rows are used

// Where the frame's rows fall on a screen of a given height. The key help
// sits on the row above the last, so nothing is ever written to the last
// row's last column (which would scroll some terminals).
struct ScreenLayout {
    int rows;       // the height drawn for, SCREEN_ROWS_MIN..SCREEN_ROWS_MAX
    int status_row; // the list's counter and the navigation's status lines
    int rule_row;   // the horizontal rule
    int help_row;   // the key help (footer message)
};

// The caller's rows as the kit reports them now, held to 20..100. Asked at
// every frame, so a size change shows at the next redraw.
int screen_rows();
// The layout of a screen of `rows` rows (held to 20..100 first).
ScreenLayout screen_layout(int rows);

// Clears the screen and draws the title bar, the path line, the rule and the
// key help for the caller's size now; returns the layout it drew.
ScreenLayout screen_frame(const char* path, MessageId footer);
// Blanks the key-help row (light grey on black) and leaves the cursor at its
// column 2, for a prompt or a message in place of the key help.
void screen_clear_help_row(const ScreenLayout& layout);
// Writes the notice on rows 7, 9 and 11, then waits for any key.
void screen_notice(const char* web_address, int too_big);
