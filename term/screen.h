// The frame of every browsing screen (title bar, path line, rule, key help)
// and the cannot-show / too-big notice with a web address.
#pragma once

#include "term/messages.h"

constexpr int SCREEN_MIN_ROWS = 20;  // shorter screens are taken as this tall
constexpr int SCREEN_MAX_ROWS = 100; // taller screens use only this many rows

// The caller's screen height as the kit last heard it, held to 20..100.
// Read at each redraw, so a size reported during the session counts there.
int screen_rows();

// Where the frame's rows fall on a screen of a given height. The key help
// sits on the row above the last, so nothing is ever written to the last
// row's last column (which would scroll some terminals).
struct ScreenLayout {
    int rows;       // the height drawn for, SCREEN_MIN_ROWS..SCREEN_MAX_ROWS
    int status_row; // the list's counter and the navigation's status lines
    int rule_row;   // the horizontal rule
    int help_row;   // the key help (footer message)
};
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
