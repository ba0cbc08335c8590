// Socket library start-up and clean-up, and the portable socket calls. The
// POSIX and Winsock versions sit side by side in their own blocks; the
// functions above them hold what both share.
#include "net/net.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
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
#endif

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

NetSocket net_connect(const char* host, const char* service, int timeout_ms) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, service, &hints, &list) != 0 || list == nullptr) {
        return NET_INVALID;
    }
    NetSocket result = NET_INVALID;
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
        NetSocket s = static_cast<NetSocket>(socket(a->ai_family, a->ai_socktype, a->ai_protocol));
        if (s == NET_INVALID) {
            continue;
        }
        net_set_timeouts(s, timeout_ms);
        if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) {
            result = s;
            break;
        }
        close_socket(s);
    }
    freeaddrinfo(list);
    return result;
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
