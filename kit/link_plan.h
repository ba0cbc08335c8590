// Which link a session uses and how long the caller may stay: pure
// decisions from the command line and the drop file (nothing is opened
// here; the platform part checks handles when it opens them). Not for use
// outside kit/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/dropfile.h"
#include "kit/options.h"

enum LinkKind {
    LINK_LOCAL,  // the terminal on stdin/stdout: the sysop is the caller
    LINK_STDIO,  // raw bytes on stdin/stdout (pipe or pty from the BBS)
    LINK_HANDLE, // an inherited fd: telnet when it is a socket, else raw bytes
    LINK_SERIAL, // a serial port: an inherited fd, or /dev/ttyS<port>
};

// Everything the platform part needs to open the link.
struct LinkPlan {
    LinkKind kind = LINK_STDIO;
    long fd = KIT_UNSET;   // LINK_HANDLE, LINK_SERIAL with an inherited handle
    long port = KIT_UNSET; // LINK_SERIAL without a handle: 0 is /dev/ttyS0 (COM1)
    long bps = KIT_UNSET;  // LINK_SERIAL: KIT_UNSET leaves the port's speed
    // A console the kit opens itself (Windows): its code page and window.
    bool console_utf8 = false;      // UTF-8 code page, else CP437
    const char* console_title = ""; // title of a console window of our own
    int show_window_command = 0;    // 2, 6, 7: show it minimised, not activated
};

// True when the command line itself names the link (-L, -SOCKET, -STDIO):
// then no drop file is needed.
bool link_named_on_command_line(const KitOptions& options);

// Chooses the link. `drop` is null when no drop file was read (allowed only
// when the command line names the link). False with `error` filled for a
// pair that gives no usable link (a telnet or serial comm type with handle
// -1, a negative -SOCKET or -HANDLE).
bool link_plan(const KitOptions& options, const DropInfo* drop, LinkPlan* plan, char* error,
               size_t error_size);

// Seconds the caller may stay: the smallest of the drop file's time left
// (DROP_NO_LIMIT: none), -TIMELEFT and -MAXTIME (minutes; KIT_UNSET or
// negative: none). < 0 means no limit, and so does one of over ten years.
int64_t link_seconds_allowed(int64_t drop_seconds, long time_left_minutes, long max_time_minutes);
