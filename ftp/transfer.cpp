// Passive transfers: PASV, a data connection to the control connection's
// peer, the command, every byte into one growing heap block, the completion
// reply. Relies on the control connection (control.cpp) and net/.
#include "ftp/transfer.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ftp/control.h"

namespace {

constexpr int REPLY_SIZE = 600;            // the PASV reply line
constexpr int TRANSFER_COMMAND_SIZE = 400; // a transfer command of at most 399 characters
constexpr int FIRST_CAPACITY = 65536;      // first size of the block, without the NUL
constexpr int GROW_BELOW = 16384;          // grow when fewer bytes than this are free
constexpr int PASV_NUMBERS = 6;            // h1,h2,h3,h4,p1,p2
constexpr long NUMBER_LIMIT = 1000000;     // digits past this no longer matter: out of range

// Opens the data connection announced by a 227 reply, to the control
// connection's own peer: a server that names another host (or a private
// address behind a NAT) is not followed there.
NetSocket open_data_connection(const char* reply) {
    int port = ftp_pasv_port(reply);
    char host[NET_HOST_SIZE];
    if (port == 0 || ftp_peer_host(host) != 0) {
        return NET_INVALID;
    }
    char service[8];
    std::snprintf(service, sizeof service, "%d", port);
    return tcp_connect(host, service);
}

enum class Ending { closed, capped, broken, no_memory };

// Receives until the peer closes, an error or time-out, or the cap; the
// block grows by doubling so each receive can ask for all the free space.
Ending receive_all(NetSocket data, char*& block, int& received) {
    int capacity = 0;
    for (;;) {
        if (capacity - received < GROW_BELOW) {
            int grown = capacity == 0 ? FIRST_CAPACITY : capacity * 2;
            char* bigger = static_cast<char*>(std::realloc(block, static_cast<size_t>(grown) + 1));
            if (bigger == nullptr) {
                return Ending::no_memory;
            }
            block = bigger;
            capacity = grown;
        }
        long got = net_recv(data, block + received, static_cast<size_t>(capacity - received));
        if (got == 0) {
            return Ending::closed;
        }
        if (got < 0) {
            return Ending::broken;
        }
        received += static_cast<int>(got);
        if (received > TRANSFER_CAP) {
            return Ending::capped;
        }
    }
}

} // namespace

FileBuffer ftp_transfer(const char* command) {
    FileBuffer result;
    if (!ftp_connected() && !ftp_connect()) {
        return result;
    }
    char reply[REPLY_SIZE];
    if (ftp_command("PASV", reply, sizeof reply) != 227) {
        return result;
    }
    NetSocket data = open_data_connection(reply);
    if (data == NET_INVALID) {
        return result;
    }
    char line[TRANSFER_COMMAND_SIZE];
    std::snprintf(line, sizeof line, "%s", command);
    int code = ftp_command(line, nullptr, 0);
    if (code != 150 && code != 125) {
        net_close(data);
        return result;
    }
    char* block = nullptr;
    int received = 0;
    Ending ending = receive_all(data, block, received);
    net_close(data);
    bool whole = false;
    if (ending == Ending::closed) {
        // Only the server's word tells a whole file from a cut one.
        int done = ftp_read_reply(nullptr, 0);
        whole = done >= 200 && done <= 299;
    } else if (ending == Ending::capped) {
        ftp_read_reply(nullptr, 0); // we stopped it; what it says changes nothing
        whole = true;
    }
    // A broken data connection leaves its completion reply unread, and so
    // does a failed resize: the callers' reconnect discards it.
    if (!whole) {
        std::free(block);
        return result;
    }
    block[received] = '\0';
    result.bytes.reset(block);
    result.length = received;
    return result;
}

int ftp_pasv_port(const char* reply) {
    const char* p = std::strchr(reply, '(');
    if (p == nullptr) {
        return 0;
    }
    ++p;
    long numbers[PASV_NUMBERS];
    for (int i = 0; i < PASV_NUMBERS; ++i) {
        while (std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        }
        bool negative = *p == '-';
        if (*p == '-' || *p == '+') {
            ++p;
        }
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            return 0;
        }
        long value = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            if (value < NUMBER_LIMIT) {
                value = value * 10 + (*p - '0');
            }
            ++p;
        }
        if (negative || value > 255) {
            return 0;
        }
        numbers[i] = value;
        if (i < PASV_NUMBERS - 1) {
            if (*p != ',') {
                return 0;
            }
            ++p;
        }
    }
    return static_cast<int>(numbers[4] * 256 + numbers[5]);
}
