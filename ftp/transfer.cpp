// Passive transfers: PASV, a data connection to the control connection's
// peer, the command, every byte into one growing heap block, the completion
// reply. Relies on the control connection (control.cpp) and net/.
#include "ftp/transfer.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "ftp/control.h"
#include "ftp/wait.h"

namespace {

constexpr int REPLY_SIZE = 600;            // the PASV reply line
constexpr int TRANSFER_COMMAND_SIZE = 400; // a transfer command of at most 399 characters
constexpr int FIRST_CAPACITY = 65536;      // first size of the block, without the NUL
constexpr int GROW_BELOW = 16384;          // grow when fewer bytes than this are free
constexpr int PASV_NUMBERS = 6;            // h1,h2,h3,h4,p1,p2
constexpr long NUMBER_LIMIT = 1000000;     // digits past this no longer matter: out of range
constexpr int LEAST_PER_PERIOD = 4096;     // fewer bytes than this in one time-out: too slow

// Opens the data connection announced by a 227 reply, to the control
// connection's own peer: a server that names another host (or a private
// address behind a NAT) is not followed there.
NetSocket open_data_connection(const char* reply) {
    int port = ftp_pasv_port(reply);
    char host[NET_HOST_SIZE];
    if (port == 0) {
        ftp_fail(FTP_FAILURE_ERROR, "PASV: no data port in: %s", reply);
        return NET_INVALID;
    }
    if (ftp_peer_host(host) != 0) {
        ftp_fail(FTP_FAILURE_ERROR, "PASV: control connection has no peer");
        return NET_INVALID;
    }
    char service[8];
    std::snprintf(service, sizeof service, "%d", port);
    NetSocket s = tcp_connect(host, service);
    if (s == NET_INVALID && ftp_last_failure().kind == FTP_FAILURE_ERROR) {
        ftp_fail(FTP_FAILURE_ERROR, "data connection to port %d: %s", port, ftp_fail_detail());
    }
    return s;
}

enum class Ending { closed, capped, broken, too_slow, cancelled, no_memory };

// Receives until the peer closes, an error, the cap, a cancel, or a time-out
// period in which fewer than LEAST_PER_PERIOD bytes came (a trickle must not
// hold the caller for ever); the block grows by doubling so each receive
// can ask for all the free space.
Ending receive_all(NetSocket data, int timeout_ms, char*& block, int& received) {
    int capacity = 0;
    int64_t period_start = ftp_now_ms();
    int in_period = 0;
    for (;;) {
        if (ftp_now_ms() - period_start >= timeout_ms) {
            if (in_period < LEAST_PER_PERIOD) {
                return Ending::too_slow;
            }
            period_start = ftp_now_ms();
            in_period = 0;
        }
        if (capacity - received < GROW_BELOW) {
            int grown = capacity == 0 ? FIRST_CAPACITY : capacity * 2;
            char* bigger = static_cast<char*>(std::realloc(block, static_cast<size_t>(grown) + 1));
            if (bigger == nullptr) {
                return Ending::no_memory;
            }
            block = bigger;
            capacity = grown;
        }
        long got = ftp_receive(data, block + received, static_cast<size_t>(capacity - received),
                               period_start + timeout_ms);
        if (got == 0) {
            return Ending::closed;
        }
        if (got == FTP_RECV_CANCELLED) {
            return Ending::cancelled;
        }
        if (got == FTP_RECV_TIMED_OUT) {
            continue; // the period's end decides
        }
        if (got < 0) {
            return Ending::broken;
        }
        received += static_cast<int>(got);
        in_period += static_cast<int>(got);
        if (received > TRANSFER_CAP) {
            return Ending::capped;
        }
    }
}

// ftp_transfer without the report of its failure.
FileBuffer transfer(const char* command) {
    FileBuffer result;
    ftp_fail_clear();
    if (std::strlen(command) > TRANSFER_COMMAND_SIZE - 1) {
        // A cut path names another file: such a command is never sent.
        ftp_fail(FTP_FAILURE_TOO_LONG, "%.60s...: longer than %d characters, not sent", command,
                 TRANSFER_COMMAND_SIZE - 1);
        return result;
    }
    if (!ftp_connected() && !ftp_connect()) {
        return result;
    }
    char reply[REPLY_SIZE];
    int code = ftp_command("PASV", reply, sizeof reply);
    if (code != 227) {
        if (code != -1) {
            ftp_fail(FTP_FAILURE_ERROR, "PASV refused: %s", reply);
        }
        return result;
    }
    NetSocket data = open_data_connection(reply);
    if (data == NET_INVALID) {
        if (ftp_last_failure().kind == FTP_FAILURE_CANCELLED) {
            ftp_disconnect();
        }
        return result;
    }
    code = ftp_command(command, reply, sizeof reply);
    if (code != 150 && code != 125) {
        net_close(data);
        if (code != -1) {
            ftp_fail(FTP_FAILURE_ERROR, "%s refused: %s", command, reply);
        }
        return result;
    }
    char completion[TRANSFER_COMMAND_SIZE + 16];
    std::snprintf(completion, sizeof completion, "%s: completion", command);
    char* block = nullptr;
    int received = 0;
    Ending ending = receive_all(data, ftp_timeout_ms(), block, received);
    char os_error[NET_REASON_SIZE] = "";
    if (ending == Ending::broken) {
        net_error_text(os_error, sizeof os_error);
    }
    net_close(data);
    bool whole = false;
    switch (ending) {
    case Ending::closed:
        // Only the server's word tells a whole file from a cut one.
        code = ftp_read_reply_of(completion, reply, sizeof reply);
        whole = code >= 200 && code <= 299;
        if (!whole && code != -1) {
            ftp_fail(FTP_FAILURE_ERROR, "%s not completed: %s", command, reply);
        }
        break;
    case Ending::capped:
        ftp_read_reply_of(completion, nullptr, 0); // we stopped it; what it says changes nothing
        ftp_fail_clear();
        whole = true;
        break;
    case Ending::cancelled:
        // The server still sends or waits: only a new connection is clean.
        ftp_disconnect();
        ftp_fail(FTP_FAILURE_CANCELLED, "%s: cancelled", command);
        break;
    case Ending::too_slow:
        ftp_fail(FTP_FAILURE_ERROR, "%s: data: timed out (under %d bytes in %d ms)", command,
                 LEAST_PER_PERIOD, ftp_timeout_ms());
        break;
    case Ending::broken:
        ftp_fail(FTP_FAILURE_ERROR, "%s: data: %s", command, os_error);
        break;
    case Ending::no_memory:
        ftp_fail(FTP_FAILURE_ERROR, "%s: out of memory", command);
        break;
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

} // namespace

FileBuffer ftp_transfer(const char* command) {
    FileBuffer result = transfer(command);
    if (!result.bytes) {
        ftp_fail_report();
    }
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
