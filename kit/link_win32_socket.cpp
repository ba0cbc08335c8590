// An inherited SOCKET handle on Windows: recv/send, Winsock started first,
// TCP_NODELAY so that each flush leaves at once. Wine may disown such a
// handle from Winsock (WSAENOTSOCK); from then on it is read and written
// as the overlapped file handle it also is.
#ifdef _WIN32

#include "kit/link_win32.h"

#include <atomic>

namespace {

// Set by the reader or a writer once Winsock disowned the socket.
std::atomic<bool> socket_as_file{false};

// Waits until the socket can be read (read) or written; timeout_ms < 0
// waits for good. False on a time-out or error.
bool wait_ready(SOCKET s, bool read, int timeout_ms) {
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
bool file_io(bool write, HANDLE h, void* bytes, DWORD size, DWORD* done) {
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

bool file_write(const uint8_t* bytes, size_t count) {
    while (count > 0) {
        DWORD piece = static_cast<DWORD>(count < WIN32_WRITE_PIECE ? count : WIN32_WRITE_PIECE);
        DWORD written = 0;
        if (!file_io(true, win32_link.out, const_cast<uint8_t*>(bytes), piece, &written) ||
            written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

int file_read(uint8_t* buffer, int size) {
    DWORD n = 0;
    if (!file_io(false, win32_link.in, buffer, static_cast<DWORD>(size), &n)) {
        return -1;
    }
    return static_cast<int>(n);
}

// Sends all bytes, waiting as long as the socket needs.
bool send_all(const uint8_t* bytes, size_t count) {
    if (socket_as_file) {
        return file_write(bytes, count);
    }
    while (count > 0) {
        int piece = static_cast<int>(count < WIN32_WRITE_PIECE ? count : WIN32_WRITE_PIECE);
        int n = send(win32_link.socket, reinterpret_cast<const char*>(bytes), piece, 0);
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
            return file_write(bytes, count);
        }
        // A socket the BBS left non-blocking: wait instead of spinning.
        if (code == WSAEWOULDBLOCK && wait_ready(win32_link.socket, false, -1)) {
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

bool socket_winsock_started() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

void socket_take(long value) {
    win32_link.mode = MODE_SOCKET;
    win32_link.socket = static_cast<SOCKET>(value);
    win32_link.in = win32_link.out = win32_handle_from(value); // for the file fall-back
    // Each flush goes out at once, not held back for the caller's delayed
    // ACK of the one before. Fails harmlessly where it does not apply.
    BOOL on = TRUE;
    setsockopt(win32_link.socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
               sizeof on);
}

int socket_read(uint8_t* buffer, int size) {
    if (socket_as_file) {
        return file_read(buffer, size);
    }
    for (;;) {
        int n = recv(win32_link.socket, reinterpret_cast<char*>(buffer), size, 0);
        if (n >= 0) {
            return n;
        }
        int code = WSAGetLastError();
        if (code == WSAEINTR) {
            continue;
        }
        if (code == WSAEWOULDBLOCK && wait_ready(win32_link.socket, true, -1)) {
            continue;
        }
        if (code == WSAENOTSOCK) {
            socket_as_file = true;
            return file_read(buffer, size);
        }
        return -1;
    }
}

bool socket_write(const uint8_t* bytes, size_t count, int timeout_ms) {
    // A blocking send waits until all of it is buffered, which a caller who
    // reads nothing never allows: a timed one runs on a thread of its own.
    if (timeout_ms >= 0) {
        return stream_write_timed(send_all, bytes, count, timeout_ms);
    }
    return send_all(bytes, count);
}

#endif // _WIN32
