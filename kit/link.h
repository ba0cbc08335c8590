// The link to the caller: which one a session uses (a pure decision from the
// command line and the drop file), and the platform part that opens it,
// moves bytes over it, puts a terminal in raw mode and restores it, and
// catches the signals that end a session. Not for use outside kit/.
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

struct LinkPlan {
    LinkKind kind;
    long fd;   // LINK_HANDLE, LINK_SERIAL with an inherited handle; else KIT_UNSET
    long port; // LINK_SERIAL without a handle: 0 is /dev/ttyS0 (COM1)
    long bps;  // LINK_SERIAL: KIT_UNSET leaves the port's speed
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
// negative: none). < 0 means no limit.
int64_t link_seconds_allowed(int64_t drop_seconds, long time_left_minutes, long max_time_minutes);

// --- the platform part -------------------------------------------------------

// True when fd is an open socket (on Windows: a SOCKET handle; Winsock is
// started first).
bool link_fd_is_socket(int fd);

// Tells the sysop on stderr: help (is_error false) as it stands, an error as
// "<caption>: <text>"; on Windows also in a message box with the caption,
// since the program has no console of its own. Nothing goes to stdout, which
// is the caller's screen on a stdio link.
void link_tell_sysop(const char* caption, const char* text, bool is_error);
// The standard-stream half of link_tell_sysop, the same on every system.
void link_tell_sysop_streams(const char* caption, const char* text, bool is_error);

// Opens the planned link: checks a handle, opens a serial device, puts a
// terminal in raw mode (restored by link_restore), ignores SIGPIPE and has
// SIGHUP/SIGTERM end the session. False with `error` filled.
bool link_open(const LinkPlan& plan, char* error, size_t error_size);

// True when the open link is a socket: telnet is spoken on it.
bool link_is_telnet();

// Reads at most size bytes, blocking; EINTR retried. > 0 bytes read, 0 end
// of the link, < 0 an error.
int link_read(uint8_t* buffer, int size);

// Writes all bytes, looping over short writes. timeout_ms < 0 waits as
// long as the link needs; else gives up when the link takes no byte for
// that long. False when the link failed (or timed out).
bool link_write(const uint8_t* bytes, size_t count, int timeout_ms);

// Puts back the terminal modes saved at open. Async-signal-safe; may be
// called any number of times.
void link_restore();

// Blocks the calling thread for good, without spinning: for the loser of
// the race to end the session while the winner ends the process.
[[noreturn]] void link_park();

// Ends the caller's connection (socket shut down, serial line dropped).
void link_hang_up();

// --- offered by the session to the platform part ----------------------------

// Claims the end of the session: true for the first caller only. Safe in a
// signal handler.
bool session_claim_end();
