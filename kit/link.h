// The link to the caller, the platform part: opens the planned link, moves
// bytes over it, puts a terminal in raw mode and restores it, and catches
// the signals that end a session. One implementation per system
// (link_posix.cpp; link_win32_*.cpp). Not for use outside kit/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/link_plan.h"

// True when fd is an open socket (on Windows: a SOCKET handle; Winsock is
// started first).
bool link_fd_is_socket(int fd);

// Opens the planned link: checks a handle, opens a serial device, puts a
// terminal in raw mode (restored by link_restore), ignores SIGPIPE and has
// SIGHUP/SIGTERM end the session. Sets TCP_NODELAY on a socket: a flush is
// sent whole and at once. False with `error` filled.
bool link_open(const LinkPlan& plan, char* error, size_t error_size);

// True when the open link is a socket: telnet is spoken on it.
bool link_is_telnet();

// Reads at most size bytes, blocking; EINTR retried. > 0 bytes read, 0 end
// of the link, < 0 an error.
int link_read(uint8_t* buffer, int size);

// Writes all bytes, in one call where the link takes them, looping over
// short writes. timeout_ms < 0 waits as long as the link needs; else gives
// up when the link takes no byte for that long. False when the link failed
// (or timed out).
bool link_write(const uint8_t* bytes, size_t count, int timeout_ms);

// Puts back the terminal modes saved at open. Async-signal-safe; may be
// called any number of times.
void link_restore();

// Blocks the calling thread for good, without spinning: for the loser of
// the race to end the session while the winner ends the process.
[[noreturn]] void link_park();

// Ends the caller's connection (socket shut down, serial line dropped).
void link_hang_up();
