// The link on Windows: an inherited SOCKET handle (recv/send, Winsock started
// first), byte-stream handles (pipes, files, serial ports: ReadFile and
// WriteFile), and the console, put in raw mode with virtual-terminal input and
// output where it has them and restored at exit. A GUI program has no console
// of its own, so local mode attaches to the parent's or opens one.
#ifdef _WIN32

#include "kit/link.h"

#include <winsock2.h> // before windows.h, which would bring the old winsock.h

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/console_keys.h"
#include "kit/kit.h"
#include "kit/log.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#ifndef DISABLE_NEWLINE_AUTO_RETURN
#define DISABLE_NEWLINE_AUTO_RETURN 0x0008
#endif

namespace {

constexpr DWORD SERIAL_READ_WAIT_MS = 1000; // a serial read returns empty after this; read again
constexpr DWORD WRITE_PIECE = 65536;        // bytes handed to one WriteFile or send
constexpr UINT CP437 = 437;                 // the console code page of the art
constexpr int KEY_EVENTS = 16;              // console input records read at a time

enum LinkMode {
    MODE_STREAM,       // ReadFile/WriteFile on a pipe or file handle
    MODE_SOCKET,       // recv/send; telnet is spoken
    MODE_SERIAL,       // ReadFile/WriteFile on a comm port; empty reads are not an end
    MODE_CONSOLE_VT,   // console with virtual-terminal input: ReadFile gives the bytes
    MODE_CONSOLE_KEYS, // console without it: key events translated here
};

struct Link {
    LinkMode mode = MODE_STREAM;
    HANDLE in = INVALID_HANDLE_VALUE;                    // bytes from the caller
    HANDLE out = INVALID_HANDLE_VALUE;                   // bytes to the caller
    SOCKET socket = INVALID_SOCKET;                      // MODE_SOCKET
    uint8_t pending[KEY_EVENTS * CONSOLE_KEY_BYTES_MAX]; // translated key bytes not yet read
    int pending_count = 0;
    int pending_next = 0;
};

// The console's modes before the session, put back by link_restore from
// any thread (the control handler's too).
struct SavedConsole {
    bool input_saved = false;
    bool output_saved = false;
    bool pages_saved = false;
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    DWORD in_mode = 0;
    DWORD out_mode = 0;
    UINT input_page = 0;
    UINT output_page = 0;
};

Link open_link;
SavedConsole saved_console;
// Winsock disowns the socket handle (Wine does so with inherited sockets):
// ReadFile/WriteFile on it from then on. Set by the reader or a writer.
std::atomic<bool> socket_as_file{false};

bool winsock_started() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

HANDLE handle_from(long value) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<unsigned long>(value)));
}

bool handle_usable(HANDLE h) {
    DWORD flags = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetHandleInformation(h, &flags) != 0;
}

bool is_console(HANDLE h) {
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// The last error as text for the sysop: "<text> (error n)".
void describe_error(DWORD code, char* text, size_t size) {
    char message[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, message, sizeof message, nullptr);
    while (n > 0 && (message[n - 1] == '\r' || message[n - 1] == '\n' || message[n - 1] == ' ')) {
        message[--n] = '\0';
    }
    std::snprintf(text, size, "%s (error %lu)", n > 0 ? message : "unknown error",
                  static_cast<unsigned long>(code));
}

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (session_claim_end()) {
            log_session_end_from_signal(KIT_EXIT_CARRIER_LOST, "console closed");
            link_restore();
            ExitProcess(KIT_EXIT_CARRIER_LOST);
        }
        link_park();
    default:
        return TRUE; // Ctrl-C and Ctrl-Break are keys of the session, not an end
    }
}

// Raw mode: keys as typed, nothing echoed, no line editing, Ctrl-C a key;
// virtual-terminal sequences both ways where the console has them.
bool console_make_raw(HANDLE in, HANDLE out, char* error, size_t error_size) {
    DWORD in_mode = 0;
    if (!GetConsoleMode(in, &in_mode)) {
        char why[300];
        describe_error(GetLastError(), why, sizeof why);
        std::snprintf(error, error_size, "console input mode: %s", why);
        return false;
    }
    saved_console.in = in;
    saved_console.in_mode = in_mode;
    saved_console.input_saved = true;
    DWORD raw =
        (in_mode | ENABLE_EXTENDED_FLAGS) &
        ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                            ENABLE_MOUSE_INPUT | ENABLE_QUICK_EDIT_MODE | ENABLE_WINDOW_INPUT);
    if (SetConsoleMode(in, raw | ENABLE_VIRTUAL_TERMINAL_INPUT)) {
        open_link.mode = MODE_CONSOLE_VT;
    } else if (SetConsoleMode(in, raw)) {
        open_link.mode = MODE_CONSOLE_KEYS;
    } else {
        char why[300];
        describe_error(GetLastError(), why, sizeof why);
        std::snprintf(error, error_size, "raw mode on the console: %s", why);
        return false;
    }
    DWORD out_mode = 0;
    if (GetConsoleMode(out, &out_mode)) {
        saved_console.out = out;
        saved_console.out_mode = out_mode;
        saved_console.output_saved = true;
        DWORD vt = out_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
        // Older consoles know no VT processing: the art then shows its codes.
        if (!SetConsoleMode(out, vt | DISABLE_NEWLINE_AUTO_RETURN)) {
            SetConsoleMode(out, vt);
        }
    }
    saved_console.input_page = GetConsoleCP();
    saved_console.output_page = GetConsoleOutputCP();
    saved_console.pages_saved = true;
    UINT page = options_current().cp437_utf8 ? CP_UTF8 : CP437;
    SetConsoleCP(page);
    SetConsoleOutputCP(page);
    return true;
}

// The console of the parent (started from a command prompt) or a new one.
bool console_open(char* error, size_t error_size) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!AllocConsole()) {
            char why[300];
            describe_error(GetLastError(), why, sizeof why);
            std::snprintf(error, error_size, "no console for local mode: %s", why);
            return false;
        }
        // A window of our own: the sysop sees which door it is.
        SetConsoleTitleA(options_program_name());
    }
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
        char why[300];
        describe_error(GetLastError(), why, sizeof why);
        std::snprintf(error, error_size, "console handles: %s", why);
        return false;
    }
    int show = kit_settings().show_window_command;
    HWND window = GetConsoleWindow();
    if (window != nullptr &&
        (show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE)) {
        ShowWindow(window, SW_SHOWMINNOACTIVE);
    }
    open_link.in = in;
    open_link.out = out;
    return console_make_raw(in, out, error, error_size);
}

// stdin/stdout: a console is put in raw mode; pipes and files are byte
// streams; with neither (a GUI program started without them) the console.
bool open_stdio(char* error, size_t error_size) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (is_console(in)) {
        open_link.in = in;
        open_link.out = is_console(out) ? out
                                        : CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                      OPEN_EXISTING, 0, nullptr);
        return console_make_raw(open_link.in, open_link.out, error, error_size);
    }
    bool in_ok = handle_usable(in);
    bool out_ok = handle_usable(out);
    if (!in_ok && !out_ok) {
        return console_open(error, error_size);
    }
    if (!in_ok || !out_ok) {
        std::snprintf(error, error_size, "stdin or stdout is not open");
        return false;
    }
    open_link.mode = MODE_STREAM;
    open_link.in = in;
    open_link.out = out;
    return true;
}

// 8 data bits, no parity, one stop bit, DTR up; reads return what has come.
bool serial_configure(HANDLE h, long bps) {
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(h, &state)) {
        return false;
    }
    if (bps > 0) {
        state.BaudRate = static_cast<DWORD>(bps);
    }
    state.ByteSize = 8;
    state.Parity = NOPARITY;
    state.StopBits = ONESTOPBIT;
    state.fBinary = TRUE;
    state.fDtrControl = DTR_CONTROL_ENABLE;
    if (!SetCommState(h, &state)) {
        return false;
    }
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = SERIAL_READ_WAIT_MS;
    return SetCommTimeouts(h, &timeouts) != 0;
}

// An inherited handle: a socket speaks telnet; anything else is a byte
// stream (a comm port is set up as one).
bool open_handle(long value, bool serial, long bps, char* error, size_t error_size) {
    if (value < 0) {
        std::snprintf(error, error_size, "handle %ld is not an open handle", value);
        return false;
    }
    if (link_fd_is_socket(static_cast<int>(value))) {
        open_link.mode = MODE_SOCKET;
        open_link.socket = static_cast<SOCKET>(value);
        open_link.in = open_link.out = handle_from(value); // for socket_as_file
        return true;
    }
    HANDLE h = handle_from(value);
    if (!handle_usable(h)) {
        std::snprintf(error, error_size, "handle %ld is neither a socket nor an open handle",
                      value);
        return false;
    }
    open_link.in = open_link.out = h;
    open_link.mode = serial && serial_configure(h, bps) ? MODE_SERIAL : MODE_STREAM;
    return true;
}

bool open_serial_port(long port, long bps, char* error, size_t error_size) {
    char device[32];
    std::snprintf(device, sizeof device, "\\\\.\\COM%ld", port + 1);
    HANDLE h =
        CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        char why[300];
        describe_error(GetLastError(), why, sizeof why);
        std::snprintf(error, error_size, "serial port COM%ld: %s", port + 1, why);
        return false;
    }
    if (!serial_configure(h, bps)) {
        char why[300];
        describe_error(GetLastError(), why, sizeof why);
        std::snprintf(error, error_size, "serial settings of COM%ld: %s", port + 1, why);
        CloseHandle(h);
        return false;
    }
    open_link.in = open_link.out = h;
    open_link.mode = MODE_SERIAL;
    return true;
}

// Waits until the socket can be read (read) or written; timeout_ms < 0
// waits for good. False on a time-out or error.
bool socket_wait(SOCKET s, bool read, int timeout_ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval limit{};
    limit.tv_sec = timeout_ms / 1000;
    limit.tv_usec = (timeout_ms % 1000) * 1000;
    int n = select(0, read ? &set : nullptr, read ? nullptr : &set, nullptr,
                   timeout_ms < 0 ? nullptr : &limit);
    return n > 0;
}

// ReadFile/WriteFile on a socket handle, which is opened for overlapped
// I/O: a call that cannot finish at once reports ERROR_IO_PENDING and is
// waited for here. False on an error; *done is the count moved.
bool socket_file_io(bool write, HANDLE h, void* bytes, DWORD size, DWORD* done) {
    OVERLAPPED pending{};
    pending.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (pending.hEvent == nullptr) {
        return false;
    }
    BOOL ok = write ? WriteFile(h, bytes, size, nullptr, &pending)
                    : ReadFile(h, bytes, size, nullptr, &pending);
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        ok = TRUE;
    }
    ok = ok && GetOverlappedResult(h, &pending, done, TRUE);
    CloseHandle(pending.hEvent);
    return ok != 0;
}

bool socket_file_write(const uint8_t* bytes, size_t count) {
    while (count > 0) {
        DWORD piece = static_cast<DWORD>(count < WRITE_PIECE ? count : WRITE_PIECE);
        DWORD written = 0;
        if (!socket_file_io(true, open_link.out, const_cast<uint8_t*>(bytes), piece, &written) ||
            written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

int socket_file_read(uint8_t* buffer, int size) {
    DWORD n = 0;
    if (!socket_file_io(false, open_link.in, buffer, static_cast<DWORD>(size), &n)) {
        return -1;
    }
    return static_cast<int>(n);
}

bool handle_write_all(HANDLE h, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        DWORD piece = static_cast<DWORD>(count < WRITE_PIECE ? count : WRITE_PIECE);
        DWORD written = 0;
        if (!WriteFile(h, bytes, piece, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

bool socket_write(const uint8_t* bytes, size_t count, int timeout_ms) {
    while (count > 0) {
        if (timeout_ms >= 0 && !socket_wait(open_link.socket, false, timeout_ms)) {
            return false;
        }
        int piece = static_cast<int>(count < WRITE_PIECE ? count : WRITE_PIECE);
        int n = send(open_link.socket, reinterpret_cast<const char*>(bytes), piece, 0);
        if (n > 0) {
            bytes += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        int code = n == SOCKET_ERROR ? WSAGetLastError() : 0;
        if (code == WSAEINTR) {
            continue;
        }
        if (code == WSAENOTSOCK) {
            socket_as_file = true;
            return socket_file_write(bytes, count);
        }
        // A socket the BBS left non-blocking: wait instead of spinning.
        if (code == WSAEWOULDBLOCK && socket_wait(open_link.socket, false, timeout_ms)) {
            continue;
        }
        return false;
    }
    return true;
}

// A pipe write cannot be given a time-out, so a timed write runs on a
// thread of its own and is abandoned when it takes too long: the process is
// ending then, which ends that thread too.
struct TimedWrite {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool ok = false;
    std::vector<uint8_t> bytes;
};

bool handle_write_timed(HANDLE h, const uint8_t* bytes, size_t count, int timeout_ms) {
    auto job = std::make_shared<TimedWrite>();
    job->bytes.assign(bytes, bytes + count);
    try {
        std::thread([job, h] {
            bool ok = handle_write_all(h, job->bytes.data(), job->bytes.size());
            std::lock_guard<std::mutex> hold(job->lock);
            job->done = true;
            job->ok = ok;
            job->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock<std::mutex> hold(job->lock);
    job->finished.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return job->done; });
    return job->done && job->ok;
}

// > 0 bytes read, 0 the end of the link, < 0 an error.
int handle_read(HANDLE h, uint8_t* buffer, int size) {
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, static_cast<DWORD>(size), &n, nullptr)) {
            DWORD code = GetLastError();
            // The writing end of a pipe closed: the caller is gone.
            return code == ERROR_BROKEN_PIPE ? 0 : -1;
        }
        if (n == 0 && (open_link.mode == MODE_SERIAL || open_link.mode == MODE_CONSOLE_VT)) {
            continue; // a serial wait ran out, or a console event without bytes
        }
        return static_cast<int>(n);
    }
}

// Console key events until at least one byte comes of them.
int console_read_keys(uint8_t* buffer, int size) {
    while (open_link.pending_next >= open_link.pending_count) {
        INPUT_RECORD records[KEY_EVENTS];
        DWORD count = 0;
        if (!ReadConsoleInputA(open_link.in, records, KEY_EVENTS, &count)) {
            return -1;
        }
        open_link.pending_count = 0;
        open_link.pending_next = 0;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& r = records[i];
            if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) {
                continue;
            }
            uint8_t bytes[CONSOLE_KEY_BYTES_MAX];
            int n = console_key_bytes(r.Event.KeyEvent.wVirtualKeyCode,
                                      static_cast<uint8_t>(r.Event.KeyEvent.uChar.AsciiChar), bytes,
                                      sizeof bytes);
            // Repeats beyond the room left are dropped, as a full type-ahead would.
            for (WORD rep = 0; rep < r.Event.KeyEvent.wRepeatCount; ++rep) {
                if (open_link.pending_count + n > static_cast<int>(sizeof open_link.pending)) {
                    break;
                }
                std::memcpy(open_link.pending + open_link.pending_count, bytes,
                            static_cast<size_t>(n));
                open_link.pending_count += n;
            }
        }
    }
    int n = 0;
    while (n < size && open_link.pending_next < open_link.pending_count) {
        buffer[n++] = open_link.pending[open_link.pending_next++];
    }
    return n;
}

} // namespace

bool link_fd_is_socket(int fd) {
    if (fd < 0 || !winsock_started()) {
        return false;
    }
    SOCKET s = static_cast<SOCKET>(fd);
    int type = 0;
    int length = sizeof type;
    if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0) {
        return true;
    }
    // Wine hands an inherited socket over as a handle that only some calls
    // accept; a connected socket still has a name there.
    sockaddr_storage name{};
    length = sizeof name;
    return getsockname(s, reinterpret_cast<sockaddr*>(&name), &length) == 0;
}

void link_tell_sysop(const char* caption, const char* text, bool is_error) {
    // The standard streams lead nowhere when the BBS gave none: writing
    // there is harmless, and the message box is always shown.
    link_tell_sysop_streams(caption, text, is_error);
    MessageBoxA(nullptr, text, caption,
                MB_OK | MB_SETFOREGROUND | (is_error ? MB_ICONERROR : MB_ICONINFORMATION));
}

bool link_open(const LinkPlan& plan, char* error, size_t error_size) {
    open_link = Link{};
    winsock_started();
    SetConsoleCtrlHandler(on_console_event, TRUE);
    std::atexit(link_restore);
    switch (plan.kind) {
    case LINK_LOCAL:
    case LINK_STDIO:
        return open_stdio(error, error_size);
    case LINK_HANDLE:
        return open_handle(plan.fd, false, KIT_UNSET, error, error_size);
    case LINK_SERIAL:
        if (plan.fd != KIT_UNSET) {
            return open_handle(plan.fd, true, plan.bps, error, error_size);
        }
        return open_serial_port(plan.port, plan.bps, error, error_size);
    }
    std::snprintf(error, error_size, "unknown link");
    return false;
}

bool link_is_telnet() {
    return open_link.mode == MODE_SOCKET;
}

int link_read(uint8_t* buffer, int size) {
    if (size <= 0) {
        return -1;
    }
    switch (open_link.mode) {
    case MODE_SOCKET:
        if (socket_as_file) {
            return socket_file_read(buffer, size);
        }
        for (;;) {
            int n = recv(open_link.socket, reinterpret_cast<char*>(buffer), size, 0);
            if (n >= 0) {
                return n;
            }
            int code = WSAGetLastError();
            if (code == WSAEINTR) {
                continue;
            }
            if (code == WSAEWOULDBLOCK && socket_wait(open_link.socket, true, -1)) {
                continue;
            }
            if (code == WSAENOTSOCK) {
                socket_as_file = true;
                return socket_file_read(buffer, size);
            }
            return -1;
        }
    case MODE_CONSOLE_KEYS:
        return console_read_keys(buffer, size);
    default:
        return handle_read(open_link.in, buffer, size);
    }
}

bool link_write(const uint8_t* bytes, size_t count, int timeout_ms) {
    if (count == 0) {
        return true;
    }
    if (open_link.mode == MODE_SOCKET) {
        // Without Winsock (socket_as_file) a time-out cannot be set: the
        // write is waited for.
        return socket_as_file ? socket_file_write(bytes, count)
                              : socket_write(bytes, count, timeout_ms);
    }
    if (timeout_ms >= 0) {
        return handle_write_timed(open_link.out, bytes, count, timeout_ms);
    }
    return handle_write_all(open_link.out, bytes, count);
}

void link_restore() {
    if (saved_console.input_saved) {
        SetConsoleMode(saved_console.in, saved_console.in_mode);
    }
    if (saved_console.output_saved) {
        SetConsoleMode(saved_console.out, saved_console.out_mode);
    }
    if (saved_console.pages_saved) {
        SetConsoleCP(saved_console.input_page);
        SetConsoleOutputCP(saved_console.output_page);
    }
}

void link_park() {
    for (;;) {
        Sleep(INFINITE);
    }
}

void link_hang_up() {
    if (open_link.mode == MODE_SOCKET) {
        shutdown(open_link.socket, SD_BOTH);
    } else if (open_link.mode == MODE_SERIAL) {
        EscapeCommFunction(open_link.out, CLRDTR); // the modem hangs up
    }
}

#endif // _WIN32
