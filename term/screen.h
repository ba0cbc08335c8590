// The frame of every browsing screen (title bar, path line, rule, key help)
// and the cannot-show / too-big notice with a web address.
#pragma once

#include "term/messages.h"

constexpr int SCREEN_MIN_ROWS = 20;  // shorter screens are taken as this tall
constexpr int SCREEN_MAX_ROWS = 100; // taller screens use only this many rows

// The caller's screen height as the kit last heard it, held to 20..100.
// Read at each redraw, so a size reported during the session counts there.
int screen_rows();

// Clears the screen and draws rows 1, 2, 23 and 24.
void screen_frame(const char* path, MessageId footer);
// Writes the notice on rows 7, 9 and 11, then waits for any key.
void screen_notice(const char* web_address, int too_big);
