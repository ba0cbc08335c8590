// Portable blocking TCP sockets (POSIX or Winsock 2) with send and receive
// time-outs. The FTP client builds on these; nothing here knows FTP.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
using NetSocket = uintptr_t; // a Winsock SOCKET
#else
using NetSocket = int;       // a file descriptor
#endif
constexpr NetSocket NET_INVALID = static_cast<NetSocket>(-1); // "none"

// Starts the socket library (WSAStartup 2.2 on Windows; nothing on POSIX).
// Returns 0 on success.
int net_startup();
// Releases it again (WSACleanup on Windows).
void net_cleanup();
