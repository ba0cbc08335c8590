// Socket library start-up and clean-up, and the portable socket calls. The
// POSIX and Winsock versions sit side by side in their own blocks; the
// functions above them hold what both share.
#include "net/net.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
using SendSize = int;
constexpr int SEND_FLAGS = 0;

bool interrupted() {
    return false;
}

void close_socket(NetSocket s) {
    closesocket(static_cast<SOCKET>(s));
}

void set_timeout(NetSocket s, int option, int timeout_ms) {
    DWORD value = static_cast<DWORD>(timeout_ms);
    setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, option, reinterpret_cast<const char*>(&value),
               sizeof value);
}

int wait_readable(NetSocket s, int timeout_ms) {
    WSAPOLLFD p{};
    p.fd = static_cast<SOCKET>(s);
    p.events = POLLRDNORM;
    return WSAPoll(&p, 1, timeout_ms);
}

int last_error() {
    return WSAGetLastError();
}

void error_text(int code, char* text, size_t size) {
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(code), 0, text, static_cast<DWORD>(size), nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.')) {
        --n;
    }
    if (n == 0) {
        std::snprintf(text, size, "error %d", code);
    } else {
        text[n] = '\0';
    }
}

void resolve_error_text(int code, char* text, size_t size) {
    error_text(code, text, size);
}

void set_blocking(NetSocket s, bool blocking) {
    u_long mode = blocking ? 0 : 1;
    ioctlsocket(static_cast<SOCKET>(s), FIONBIO, &mode);
}

bool connect_pending() {
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

// select, not WSAPoll: older WSAPoll never reports a refused connect.
int wait_connected(NetSocket s, int timeout_ms) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(static_cast<SOCKET>(s), &writable);
    FD_SET(static_cast<SOCKET>(s), &failed);
    timeval wait{};
    wait.tv_sec = timeout_ms / 1000;
    wait.tv_usec = (timeout_ms % 1000) * 1000;
    return select(0, nullptr, &writable, &failed, &wait);
}

#else
using SendSize = size_t;
constexpr int SEND_FLAGS = MSG_NOSIGNAL; // a gone peer is an error, not a signal

bool interrupted() {
    return errno == EINTR;
}

void close_socket(NetSocket s) {
    close(s);
}

void set_timeout(NetSocket s, int option, int timeout_ms) {
    timeval value{};
    value.tv_sec = timeout_ms / 1000;
    value.tv_usec = (timeout_ms % 1000) * 1000;
    setsockopt(s, SOL_SOCKET, option, &value, sizeof value);
}

int wait_readable(NetSocket s, int timeout_ms) {
    pollfd p{};
    p.fd = s;
    p.events = POLLIN;
    int r;
    do {
        r = poll(&p, 1, timeout_ms);
    } while (r < 0 && interrupted());
    return r;
}

int last_error() {
    return errno;
}

void error_text(int code, char* text, size_t size) {
    std::snprintf(text, size, "%s", std::strerror(code));
}

void resolve_error_text(int code, char* text, size_t size) {
    if (code == EAI_SYSTEM) {
        error_text(errno, text, size);
    } else {
        std::snprintf(text, size, "%s", gai_strerror(code));
    }
}

void set_blocking(NetSocket s, bool blocking) {
    int flags = fcntl(s, F_GETFL, 0);
    fcntl(s, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

bool connect_pending() {
    return errno == EINPROGRESS;
}

int wait_connected(NetSocket s, int timeout_ms) {
    pollfd p{};
    p.fd = s;
    p.events = POLLOUT;
    int r = poll(&p, 1, timeout_ms);
    return r < 0 && interrupted() ? 0 : r;
}
#endif

void set_reason(NetReason* reason, const char* step, const char* why) {
    if (reason != nullptr) {
        std::snprintf(reason->text, sizeof reason->text, "%s: %s", step, why);
    }
}

void set_os_reason(NetReason* reason, const char* step, int code) {
    char why[NET_REASON_SIZE];
    error_text(code, why, sizeof why);
    set_reason(reason, step, why);
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

enum class Connected { yes, no, out_of_time };

// One address: a non-blocking connect, waited for in slices so that the
// stop check is asked and the deadline kept.
Connected connect_one(NetSocket s, const addrinfo* a, int64_t deadline, NetStop stop,
                      NetReason* reason) {
    set_blocking(s, false);
    if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
        if (!connect_pending()) {
            set_os_reason(reason, "connect", last_error());
            return Connected::no;
        }
        for (;;) {
            if (stop.ask != nullptr && stop.ask(stop.context)) {
                if (reason != nullptr) {
                    reason->stopped = true;
                }
                set_reason(reason, "connect", "cancelled");
                return Connected::out_of_time;
            }
            int64_t left = deadline - now_ms();
            if (left <= 0) {
                set_reason(reason, "connect", "timed out");
                return Connected::out_of_time;
            }
            int r = wait_connected(s, static_cast<int>(left < NET_POLL_MS ? left : NET_POLL_MS));
            if (r < 0) {
                set_os_reason(reason, "connect", last_error());
                return Connected::no;
            }
            if (r > 0) {
                break;
            }
        }
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
        if (error != 0) {
            set_os_reason(reason, "connect", error);
            return Connected::no;
        }
    }
    set_blocking(s, true);
    return Connected::yes;
}

} // namespace

int net_startup() {
#ifdef _WIN32
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
#else
    return 0;
#endif
}

void net_cleanup() {
#ifdef _WIN32
    WSACleanup();
#endif
}

void net_set_timeouts(NetSocket s, int timeout_ms) {
    set_timeout(s, SO_RCVTIMEO, timeout_ms);
    set_timeout(s, SO_SNDTIMEO, timeout_ms);
}

NetSocket net_connect(const char* host, const char* service, int io_timeout_ms,
                      int connect_timeout_ms, NetStop stop, NetReason* reason) {
    if (reason != nullptr) {
        *reason = NetReason{};
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int resolved = getaddrinfo(host, service, &hints, &list);
    if (resolved != 0 || list == nullptr) {
        char why[NET_REASON_SIZE] = "no address";
        if (resolved != 0) {
            resolve_error_text(resolved, why, sizeof why);
        }
        set_reason(reason, "name not found", why);
        return NET_INVALID;
    }
    int64_t deadline = now_ms() + connect_timeout_ms;
    NetSocket result = NET_INVALID;
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
        NetSocket s = static_cast<NetSocket>(socket(a->ai_family, a->ai_socktype, a->ai_protocol));
        if (s == NET_INVALID) {
            set_os_reason(reason, "socket", last_error());
            continue;
        }
        Connected c = connect_one(s, a, deadline, stop, reason);
        if (c == Connected::yes) {
            net_set_timeouts(s, io_timeout_ms);
            result = s;
            break;
        }
        close_socket(s);
        if (c == Connected::out_of_time) {
            break;
        }
    }
    freeaddrinfo(list);
    if (result != NET_INVALID && reason != nullptr) {
        *reason = NetReason{};
    }
    return result;
}

int net_wait_readable(NetSocket s, int timeout_ms) {
    return wait_readable(s, timeout_ms);
}

void net_error_text(char* text, size_t size) {
    error_text(last_error(), text, size);
}

long net_send(NetSocket s, const void* bytes, size_t count) {
    const char* p = static_cast<const char*>(bytes);
    size_t sent = 0;
    while (sent < count) {
        auto r = send(s, p + sent, static_cast<SendSize>(count - sent), SEND_FLAGS);
        if (r < 0 && interrupted()) {
            continue;
        }
        if (r <= 0) {
            return -1;
        }
        sent += static_cast<size_t>(r);
    }
    return static_cast<long>(sent);
}

long net_recv(NetSocket s, void* bytes, size_t count) {
    for (;;) {
        auto r = recv(s, static_cast<char*>(bytes), static_cast<SendSize>(count), 0);
        if (r < 0 && interrupted()) {
            continue;
        }
        return r < 0 ? -1 : static_cast<long>(r);
    }
}

void net_set_no_delay(NetSocket s) {
    int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

void net_close(NetSocket s) {
    if (s != NET_INVALID) {
        close_socket(s);
    }
}

void net_shutdown(NetSocket s) {
    if (s != NET_INVALID) {
#ifdef _WIN32
        shutdown(static_cast<SOCKET>(s), SD_BOTH);
#else
        shutdown(s, SHUT_RDWR);
#endif
    }
}

void net_close_reset(NetSocket s) {
    if (s == NET_INVALID) {
        return;
    }
    linger l{};
    l.l_onoff = 1;
    l.l_linger = 0;
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    close_socket(s);
}

int net_peer_host(NetSocket s, char* host) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        return -1;
    }
    if (getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, NET_HOST_SIZE, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
        return -1;
    }
    return 0;
}

NetSocket net_listen_loopback(int* port) {
    NetSocket s = static_cast<NetSocket>(socket(AF_INET, SOCK_STREAM, 0));
    if (s == NET_INVALID) {
        return NET_INVALID;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(s, 8) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close_socket(s);
        return NET_INVALID;
    }
    *port = ntohs(address.sin_port);
    return s;
}

NetSocket net_accept(NetSocket listener, int timeout_ms) {
    if (wait_readable(listener, timeout_ms) <= 0) {
        return NET_INVALID;
    }
    return static_cast<NetSocket>(accept(listener, nullptr, nullptr));
}
