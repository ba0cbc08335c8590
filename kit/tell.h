// Messages for the sysop: help, start-up errors and warnings. They go to
// stderr, never stdout (the caller's screen on a stdio link), and on Windows
// errors and help also to a message box, since a GUI program has no console
// of its own. Not for use outside kit/.
#pragma once

#include <cstddef>

// Help (is_error false) as it stands; an error as "<caption>: <text>" and,
// on Windows, in a message box with the caption too.
void tell_sysop(const char* caption, const char* text, bool is_error);

// One line "<caption>: <text>" on stderr only: the session goes on, so
// nothing waits for the sysop.
void tell_sysop_line(const char* caption, const char* text);
// The same as "<caption>: warning: <text>".
void tell_sysop_warning(const char* caption, const char* text);

// Copies text into buffer (cut to size - 1 bytes) with every byte outside
// printable ASCII shown as "?": for bytes from files the sysop did not
// write, which must not drive the sysop's console.
void tell_printable(const char* text, char* buffer, size_t size);
