// Socket library start-up and clean-up.
#include "net/net.h"

#ifdef _WIN32
#include <winsock2.h>
#endif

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
