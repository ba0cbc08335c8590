// Portable blocking TCP sockets (POSIX or Winsock 2) with send and receive
// time-outs. The FTP client builds on these; nothing here knows FTP. Every
// socket call of the program goes through here, so callers need no #ifdef.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
using NetSocket = uintptr_t; // a Winsock SOCKET
#else
using NetSocket = int; // a file descriptor
#endif
constexpr NetSocket NET_INVALID = static_cast<NetSocket>(-1); // "none"
constexpr int NET_HOST_SIZE = 64;                             // numeric address text with its NUL

// Starts the socket library (WSAStartup 2.2 on Windows; nothing on POSIX).
// Returns 0 on success.
int net_startup();
// Releases it again (WSACleanup on Windows).
void net_cleanup();

constexpr int NET_REASON_SIZE = 160; // a failure's reason with its NUL
constexpr int NET_POLL_MS = 100;     // longest wait between two looks at a stop check

// Asked between waits of at most NET_POLL_MS; true abandons the wait. A null
// `ask` never stops.
struct NetStop {
    bool (*ask)(void* context) = nullptr;
    void* context = nullptr;
};

// Why a call failed: the step and the operating system's text, e.g.
// "connect: Connection refused", "resolve: Name or service not known",
// "connect: timed out".
struct NetReason {
    bool stopped = false;            // the stop check ended the wait
    char text[NET_REASON_SIZE] = {}; // empty when nothing failed
};

// Resolves host (a name or a dotted IPv4 address) and service (a decimal
// port) to IPv4 stream addresses and connects to the first that accepts.
// The connects together wait at most connect_timeout_ms, asking stop at
// least every NET_POLL_MS; the socket returned has both send and receive
// time-outs set to io_timeout_ms. NET_INVALID when the name does not
// resolve, no address connects, the time runs out or stop said so; then
// *reason (when given) says which.
NetSocket net_connect(const char* host, const char* service, int io_timeout_ms,
                      int connect_timeout_ms, NetStop stop, NetReason* reason);
// Waits up to timeout_ms until s has bytes to read or its peer closed:
// 1 ready, 0 time-out, -1 error.
int net_wait_readable(NetSocket s, int timeout_ms);
// The operating system's text for the last failed socket call (errno or
// WSAGetLastError), into text (size bytes).
void net_error_text(char* text, size_t size);
// Sets the receive and send time-outs of s (milliseconds); results ignored.
void net_set_timeouts(NetSocket s, int timeout_ms);
// Sends all count bytes (no SIGPIPE). Returns count, or -1 when the peer is
// gone, an error or a time-out stopped it.
long net_send(NetSocket s, const void* bytes, size_t count);
// Receives up to count bytes: the count received, 0 when the peer closed,
// -1 on an error or a time-out.
long net_recv(NetSocket s, void* bytes, size_t count);
// Sends small writes at once instead of gathering them (TCP_NODELAY).
void net_set_no_delay(NetSocket s);
// Closes s; NET_INVALID is ignored.
void net_close(NetSocket s);
// Ends both directions of s without closing it, waking any call blocked on
// it in another thread.
void net_shutdown(NetSocket s);
// Closes s so that the peer sees a reset rather than an orderly end.
void net_close_reset(NetSocket s);
// The numeric address text of the peer that s is connected to, into host
// (NET_HOST_SIZE bytes). Returns 0, or -1 when s has no peer.
int net_peer_host(NetSocket s, char* host);

// A listening socket on 127.0.0.1 and a free port (for test servers). The
// port is stored at *port. NET_INVALID on failure.
NetSocket net_listen_loopback(int* port);
// Waits up to timeout_ms for a connection on a listening socket and accepts
// it. NET_INVALID on time-out or error.
NetSocket net_accept(NetSocket listener, int timeout_ms);
