// The FTP control connection: settings, TCP connects, the line reader that
// keeps unread bytes for the next call, replies (multi-line included),
// commands, the anonymous login and QUIT. Relies on net/ for every socket
// call and on wait.h for deadlines, the cancel check and failure texts; all
// state is the one ControlConnection below.
#include "ftp/control.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ftp/wait.h"

namespace {

constexpr int COMMAND_SIZE = 600;         // a command line with CR LF and NUL
constexpr int DEFAULT_TIMEOUT_MS = 25000; // when no positive time-out was configured
constexpr int SETTING_SIZE = 256;         // host and password text
constexpr int PORT_SIZE = 8;              // decimal port text
constexpr long REPLY_BYTE_LIMIT = 65536;  // a longer reply is no reply of ours
constexpr int REPLY_LINE_LIMIT = 1000;    // nor is one of more lines
constexpr int STEP_SIZE = 160;            // a command's name in failure texts

struct Settings {
    char host[SETTING_SIZE] = "localhost";
    char port[PORT_SIZE] = "21";
    char password[SETTING_SIZE] = "";
    int timeout_ms = DEFAULT_TIMEOUT_MS;
    int connect_timeout_ms = DEFAULT_TIMEOUT_MS;
};

Settings settings;
ControlConnection conn;

// What one reply may still take: it must be whole within one time-out of
// its first byte, and stay within the byte and line limits.
struct ReplyBudget {
    int64_t deadline_ms = 0; // 0 until the reply's first byte arrived
    long bytes = 0;          // bytes taken as its lines or dropped
    int lines = 0;
};

enum class Read { line, closed, timed_out, cancelled, error, too_long };

// Drops the first count held bytes, keeping the rest at the front.
void consume(ControlConnection& c, int count) {
    std::memmove(c.inbuf, c.inbuf + count, static_cast<size_t>(c.held - count));
    c.held -= count;
}

Read read_line(ControlConnection& c, char* line, ReplyBudget& budget, char* os_error) {
    if (budget.deadline_ms == 0 && c.held > 0) {
        budget.deadline_ms = ftp_now_ms() + settings.timeout_ms;
    }
    char* lf;
    while ((lf = static_cast<char*>(std::memchr(c.inbuf, '\n', static_cast<size_t>(c.held)))) ==
           nullptr) {
        if (c.held >= FTP_INBUF_SIZE - 1) {
            // A full buffer without a line feed is no line of ours: start over.
            budget.bytes += c.held;
            c.held = 0;
        }
        if (budget.bytes + c.held > REPLY_BYTE_LIMIT) {
            return Read::too_long;
        }
        int64_t deadline =
            budget.deadline_ms != 0 ? budget.deadline_ms : ftp_now_ms() + settings.timeout_ms;
        long got = ftp_receive(c.control_socket, c.inbuf + c.held,
                               static_cast<size_t>(FTP_INBUF_SIZE - 1 - c.held), deadline);
        if (got == 0) {
            return Read::closed;
        }
        if (got == FTP_RECV_TIMED_OUT) {
            return Read::timed_out;
        }
        if (got == FTP_RECV_CANCELLED) {
            return Read::cancelled;
        }
        if (got < 0) {
            net_error_text(os_error, NET_REASON_SIZE);
            return Read::error;
        }
        if (budget.deadline_ms == 0) {
            budget.deadline_ms = ftp_now_ms() + settings.timeout_ms;
        }
        c.held += static_cast<int>(got);
    }
    int n = static_cast<int>(lf - c.inbuf);
    int length = n;
    if (length > 0 && c.inbuf[length - 1] == '\r') {
        --length;
    }
    if (length > FTP_LINE_SIZE - 1) {
        length = FTP_LINE_SIZE - 1;
    }
    std::memcpy(line, c.inbuf, static_cast<size_t>(length));
    line[length] = '\0';
    consume(c, n + 1);
    budget.bytes += n + 1;
    ++budget.lines;
    if (budget.bytes > REPLY_BYTE_LIMIT || budget.lines > REPLY_LINE_LIMIT) {
        return Read::too_long;
    }
    return Read::line;
}

// The leading decimal number of a line as atoi reads it, clamped to int so
// a 20-digit "code" stays defined.
int reply_code(const char* line) {
    long value = std::strtol(line, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

void copy_text(char* dest, int size, const char* text) {
    if (dest != nullptr && size > 0) {
        std::snprintf(dest, static_cast<size_t>(size), "%s", text);
        dest[size - 1] = '\0';
    }
}

void disconnect(ControlConnection& c) {
    if (c.control_socket != NET_INVALID) {
        net_send(c.control_socket, "QUIT\r\n", 6);
        net_close(c.control_socket);
    }
    c.control_socket = NET_INVALID;
    c.held = 0;
}

// Records why a reply could not be read. A reply that ran out of time, grew
// past its limits or was cancelled leaves the stream at an unknown place, so
// the connection is reset: the next request connects anew.
void fail_read(Read result, const char* step, const char* os_error) {
    switch (result) {
    case Read::closed:
        ftp_fail(FTP_FAILURE_ERROR, "%s: connection closed", step);
        return;
    case Read::error:
        ftp_fail(FTP_FAILURE_ERROR, "%s: %s", step, os_error);
        return;
    case Read::timed_out:
        ftp_fail(FTP_FAILURE_ERROR, "%s: timed out", step);
        break;
    case Read::cancelled:
        ftp_fail(FTP_FAILURE_CANCELLED, "%s: cancelled", step);
        break;
    case Read::too_long:
        ftp_fail(FTP_FAILURE_ERROR, "%s: reply over %ld bytes or %d lines", step, REPLY_BYTE_LIMIT,
                 REPLY_LINE_LIMIT);
        break;
    case Read::line:
        return;
    }
    disconnect(conn);
}

int read_reply(char* dest, int size, const char* step) {
    ReplyBudget budget;
    char os_error[NET_REASON_SIZE] = "";
    char line[FTP_LINE_SIZE];
    Read result = read_line(conn, line, budget, os_error);
    if (result != Read::line) {
        fail_read(result, step, os_error);
        return -1;
    }
    int code = reply_code(line);
    if (std::strlen(line) > 3 && line[3] == '-') {
        // The closing line repeats the first three characters, then a space.
        char tag[5] = {line[0], line[1], line[2], ' ', '\0'};
        char next[FTP_LINE_SIZE];
        while ((result = read_line(conn, next, budget, os_error)) == Read::line) {
            std::memcpy(line, next, sizeof line);
            if (std::strncmp(line, tag, 4) == 0) {
                break;
            }
        }
        // A peer that closes or fails inside the reply still gave its code;
        // one that stalls or floods gave nothing we can trust.
        if (result != Read::line && result != Read::closed && result != Read::error) {
            fail_read(result, step, os_error);
            return -1;
        }
    }
    copy_text(dest, size, line);
    return code;
}

// A command's name for failure texts: LIST and RETR keep their path, every
// other command only its first word (a PASS never shows its password).
void step_name(const char* text, char (&step)[STEP_SIZE]) {
    bool with_path = std::strncmp(text, "LIST ", 5) == 0 || std::strncmp(text, "RETR ", 5) == 0;
    int n =
        with_path ? static_cast<int>(std::strlen(text)) : static_cast<int>(std::strcspn(text, " "));
    std::snprintf(step, sizeof step, "%.*s", n, text);
}

int command(const char* text, char* dest, int size) {
    char step[STEP_SIZE];
    step_name(text, step);
    char line[COMMAND_SIZE];
    // Cut the text, not the line end: a command without its CR LF would
    // run into the next one.
    int n = std::snprintf(line, sizeof line, "%.*s\r\n", COMMAND_SIZE - 3, text);
    if (n < 0 || net_send(conn.control_socket, line, std::strlen(line)) <= 0) {
        char os_error[NET_REASON_SIZE];
        net_error_text(os_error, sizeof os_error);
        ftp_fail(FTP_FAILURE_ERROR, "%s: send: %s", step, os_error);
        return -1;
    }
    return read_reply(dest, size, step);
}

// Logs in on the fresh control connection; true when logged in. A refusal
// is recorded with the server's words.
bool log_in() {
    char reply[FTP_LINE_SIZE];
    int code = read_reply(reply, sizeof reply, "greeting");
    if (code != 220) {
        if (code != -1) {
            ftp_fail(FTP_FAILURE_ERROR, "greeting refused: %s", reply);
        }
        return false;
    }
    code = command("USER anonymous", reply, sizeof reply);
    if (code == 331) {
        char pass[COMMAND_SIZE];
        std::snprintf(pass, sizeof pass, "PASS %s", settings.password);
        code = command(pass, reply, sizeof reply);
    }
    if (code != 230) {
        if (code != -1) {
            ftp_fail(FTP_FAILURE_ERROR, "login refused: %s", reply);
        }
        return false;
    }
    return true;
}

int connect_and_log_in() {
    ftp_fail_clear();
    disconnect(conn);
    conn.control_socket = tcp_connect(settings.host, settings.port);
    if (conn.control_socket == NET_INVALID) {
        return 0;
    }
    if (!log_in()) {
        disconnect(conn);
        return 0;
    }
    command("TYPE I", nullptr, 0); // servers that refuse it still send files
    if (ftp_last_failure().kind == FTP_FAILURE_CANCELLED) {
        return 0;
    }
    ftp_fail_clear();
    return 1;
}

} // namespace

void ftp_configure(const FtpSettings& s) {
    std::snprintf(settings.host, sizeof settings.host, "%s", s.host ? s.host : "");
    std::snprintf(settings.port, sizeof settings.port, "%s", s.port ? s.port : "21");
    std::snprintf(settings.password, sizeof settings.password, "%s",
                  s.anonymous_password ? s.anonymous_password : "");
    settings.timeout_ms = s.timeout_ms > 0 ? s.timeout_ms : DEFAULT_TIMEOUT_MS;
    settings.connect_timeout_ms =
        s.connect_timeout_ms > 0 ? s.connect_timeout_ms : settings.timeout_ms;
    ftp_failure_archive(settings.host, settings.port);
}

int ftp_timeout_ms() {
    return settings.timeout_ms;
}

NetSocket tcp_connect(const char* host, const char* service) {
    NetReason reason;
    NetSocket s = net_connect(host, service, settings.timeout_ms, settings.connect_timeout_ms,
                              ftp_net_stop(), &reason);
    if (s == NET_INVALID) {
        ftp_fail(reason.stopped ? FTP_FAILURE_CANCELLED : FTP_FAILURE_ERROR, "%s", reason.text);
    }
    return s;
}

int ftp_read_line(char* line) {
    ReplyBudget budget;
    char os_error[NET_REASON_SIZE];
    return read_line(conn, line, budget, os_error) == Read::line ? 1 : 0;
}

int ftp_read_reply(char* dest, int size) {
    return ftp_read_reply_of("reply", dest, size);
}

int ftp_read_reply_of(const char* step, char* dest, int size) {
    ftp_fail_clear();
    return read_reply(dest, size, step);
}

int ftp_command(const char* text, char* dest, int size) {
    ftp_fail_clear();
    return command(text, dest, size);
}

int ftp_connect() {
    int connected = connect_and_log_in();
    if (!connected) {
        ftp_fail_report();
    }
    return connected;
}

void ftp_disconnect() {
    disconnect(conn);
}

void ftp_adopt_socket(NetSocket s) {
    disconnect(conn);
    conn.control_socket = s;
}

bool ftp_connected() {
    return conn.control_socket != NET_INVALID;
}

int ftp_peer_host(char* host) {
    if (conn.control_socket == NET_INVALID) {
        return -1;
    }
    return net_peer_host(conn.control_socket, host);
}
