// The frame of every browsing screen (title bar, path line, rule, key help)
// and the cannot-show / too-big notice with a web address.
#pragma once

#include "term/messages.h"

// Clears the screen and draws rows 1, 2, 23 and 24.
void screen_frame(const char* path, MessageId footer);
// Writes the notice on rows 7, 9 and 11, then waits for any key.
void screen_notice(const char* web_address, int too_big);
