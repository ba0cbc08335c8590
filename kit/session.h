// Inside the kit: what the session side (link, drop files, console, exit)
// offers the input side (reader thread, key translation, timers), and back.
// Not for use outside kit/.
#pragma once

#include <cstdint>

// --- offered by the session side -------------------------------------------

// Blocking read from the caller's link. Returns the count (> 0), 0 when the
// link ended, < 0 on an error (both mean the carrier is lost).
int session_link_read(uint8_t* buffer, int size);
// True on a telnet link (a socket handed over by the BBS): input then goes
// through the telnet filter.
bool session_link_is_telnet();
// Seconds the caller may still stay, from the drop file, -TIMELEFT and
// -MAXTIME (the smallest wins), at kit_init; < 0 means no limit.
int64_t session_seconds_allowed();
// Ends the session from any thread: tells the caller `message` (CP437,
// may be null) when the link still works, restores the console, ends the
// process with exit_code. Safe to call from two threads at once: the first
// one wins.
[[noreturn]] void session_end(int exit_code, const char* message);

// --- offered by the input side ---------------------------------------------

// Starts the input reader and the timer; called at the end of kit_init.
void input_start();
// Milliseconds on a monotonic clock; the only place the kit reads the time.
int64_t input_now_ms();
