// Inside the Windows link: the one open link record and what each kind of
// link (console, byte stream, socket, serial port) offers the dispatch in
// link_win32.cpp. Not for use outside the link_win32_*.cpp files.
#pragma once
#ifdef _WIN32

#include <winsock2.h> // before windows.h, which would bring the old winsock.h

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "kit/console_keys.h"
#include "kit/link_plan.h"

constexpr int WIN32_KEY_EVENTS = 16;       // console input records read at a time
constexpr DWORD WIN32_WRITE_PIECE = 65536; // bytes handed to one WriteFile or send

enum LinkMode {
    MODE_STREAM,       // ReadFile/WriteFile on a pipe or file handle
    MODE_SOCKET,       // recv/send; telnet is spoken
    MODE_SERIAL,       // ReadFile/WriteFile on a comm port; empty reads are not an end
    MODE_CONSOLE_VT,   // console with virtual-terminal input: ReadFile gives the bytes
    MODE_CONSOLE_KEYS, // console without it: key events translated here
};

struct Win32Link {
    LinkMode mode = MODE_STREAM;
    HANDLE in = INVALID_HANDLE_VALUE;                          // bytes from the caller
    HANDLE out = INVALID_HANDLE_VALUE;                         // bytes to the caller
    SOCKET socket = INVALID_SOCKET;                            // MODE_SOCKET
    uint8_t pending[WIN32_KEY_EVENTS * CONSOLE_KEY_BYTES_MAX]; // key bytes not yet read
    int pending_count = 0;
    int pending_next = 0;
};

// The open link (link_win32.cpp).
extern Win32Link win32_link;

// "<step>: <system text> (error n)" for GetLastError() into error: the one
// form of every Windows failure told to the sysop.
void win32_error(const char* step, char* error, size_t error_size);
// The same for an error code of one's own (WSAGetLastError()).
void win32_error_code(const char* step, DWORD code, char* error, size_t error_size);

// A handle value as given on the command line or in a drop file.
HANDLE win32_handle_from(long value);
// True when h is an open handle of any kind.
bool win32_handle_usable(HANDLE h);

// --- console (link_win32_console.cpp) ---------------------------------------
// stdin/stdout: a console is put in raw mode; pipes and files are byte
// streams; with neither (a GUI program started without them) a console of
// the parent's or our own.
bool console_open_stdio(const LinkPlan& plan, char* error, size_t error_size);
// Key events until at least one byte comes of them (MODE_CONSOLE_KEYS).
int console_read_keys(uint8_t* buffer, int size);
// Puts back the console's modes and code pages saved at open.
void console_restore();

// --- byte streams: pipes and files (link_win32_stream.cpp) -------------------
// Runs write_all over a copy of the bytes on a thread of its own and waits
// for it at most timeout_ms: the time-out for writes Windows cannot bound
// (pipes, blocking sends). An abandoned write ends with the process, which
// the caller's failure ends. False when the write failed or took too long.
bool stream_write_timed(const std::function<bool(const uint8_t*, size_t)>& write_all,
                        const uint8_t* bytes, size_t count, int timeout_ms);
// > 0 bytes read, 0 the end of the link, < 0 an error.
int stream_read(HANDLE h, uint8_t* buffer, int size);
// Writes all bytes; timeout_ms < 0 waits as long as the handle needs.
bool stream_write(HANDLE h, const uint8_t* bytes, size_t count, int timeout_ms);

// --- sockets, with the Wine fall-backs (link_win32_socket.cpp) ---------------
// True once Winsock 2.2 is started (the first call starts it).
bool socket_winsock_started();
// Takes value as the link's socket (TCP_NODELAY set).
void socket_take(long value);
int socket_read(uint8_t* buffer, int size);
bool socket_write(const uint8_t* bytes, size_t count, int timeout_ms);

// --- serial ports (link_win32_serial.cpp) ------------------------------------
// An inherited comm handle, or \\.\COM<port + 1> opened here.
bool serial_take_handle(HANDLE h, long bps);
bool serial_open_port(long port, long bps, char* error, size_t error_size);

#endif // _WIN32
