// The link on Windows, the dispatch: opens the planned link through the
// console, stream, socket and serial parts, and routes reads, writes and
// the end to the part the open link belongs to. Also the one form of the
// Windows error text and the console control handler.
#ifdef _WIN32

#include "kit/link_win32.h"
#include "kit/link.h"

#include <cstdio>
#include <cstdlib>

#include "kit/end_claim.h"
#include "kit/kit.h"
#include "kit/log.h"

Win32Link win32_link;

void win32_error_code(const char* step, DWORD code, char* error, size_t error_size) {
    char message[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, message, sizeof message, nullptr);
    while (n > 0 && (message[n - 1] == '\r' || message[n - 1] == '\n' || message[n - 1] == ' ')) {
        message[--n] = '\0';
    }
    std::snprintf(error, error_size, "%s: %s (error %lu)", step, n > 0 ? message : "unknown error",
                  static_cast<unsigned long>(code));
}

void win32_error(const char* step, char* error, size_t error_size) {
    win32_error_code(step, GetLastError(), error, error_size);
}

HANDLE win32_handle_from(long value) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<unsigned long>(value)));
}

bool win32_handle_usable(HANDLE h) {
    DWORD flags = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetHandleInformation(h, &flags) != 0;
}

namespace {

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (end_claim()) {
            log_session_end_from_signal(KIT_EXIT_CARRIER_LOST, "console closed");
            link_restore();
            ExitProcess(KIT_EXIT_CARRIER_LOST);
        }
        link_park();
    default:
        return TRUE; // Ctrl-C and Ctrl-Break are keys of the session, not an end
    }
}

// An inherited handle: a socket speaks telnet; anything else is a byte
// stream (a comm port is set up as one).
bool open_handle(long value, bool serial, long bps, char* error, size_t error_size) {
    if (value < 0) {
        std::snprintf(error, error_size, "handle %ld is not an open handle", value);
        return false;
    }
    if (link_fd_is_socket(static_cast<int>(value))) {
        socket_take(value);
        return true;
    }
    HANDLE h = win32_handle_from(value);
    if (!win32_handle_usable(h)) {
        std::snprintf(error, error_size, "handle %ld is neither a socket nor an open handle",
                      value);
        return false;
    }
    win32_link.in = win32_link.out = h;
    win32_link.mode = MODE_STREAM;
    if (serial) {
        serial_take_handle(h, bps);
    }
    return true;
}

} // namespace

bool link_fd_is_socket(int fd) {
    if (fd < 0 || !socket_winsock_started()) {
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

bool link_open(const LinkPlan& plan, char* error, size_t error_size) {
    win32_link = Win32Link{};
    socket_winsock_started();
    SetConsoleCtrlHandler(on_console_event, TRUE);
    std::atexit(link_restore);
    switch (plan.kind) {
    case LINK_LOCAL:
    case LINK_STDIO:
        return console_open_stdio(plan, error, error_size);
    case LINK_HANDLE:
        return open_handle(plan.fd, false, KIT_UNSET, error, error_size);
    case LINK_SERIAL:
        if (plan.fd != KIT_UNSET) {
            return open_handle(plan.fd, true, plan.bps, error, error_size);
        }
        return serial_open_port(plan.port, plan.bps, error, error_size);
    }
    std::snprintf(error, error_size, "unknown link");
    return false;
}

bool link_is_telnet() {
    return win32_link.mode == MODE_SOCKET;
}

int link_read(uint8_t* buffer, int size) {
    if (size <= 0) {
        return -1;
    }
    switch (win32_link.mode) {
    case MODE_SOCKET:
        return socket_read(buffer, size);
    case MODE_CONSOLE_KEYS:
        return console_read_keys(buffer, size);
    default:
        return stream_read(win32_link.in, buffer, size);
    }
}

bool link_write(const uint8_t* bytes, size_t count, int timeout_ms) {
    if (count == 0) {
        return true;
    }
    if (win32_link.mode == MODE_SOCKET) {
        return socket_write(bytes, count, timeout_ms);
    }
    return stream_write(win32_link.out, bytes, count, timeout_ms);
}

void link_restore() {
    console_restore();
}

void link_park() {
    for (;;) {
        Sleep(INFINITE);
    }
}

void link_hang_up() {
    if (win32_link.mode == MODE_SOCKET) {
        shutdown(win32_link.socket, SD_BOTH);
    } else if (win32_link.mode == MODE_SERIAL) {
        EscapeCommFunction(win32_link.out, CLRDTR); // the modem hangs up
    }
}

#endif // _WIN32
