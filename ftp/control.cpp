// The FTP control connection: settings, TCP connects, the line reader that
// keeps unread bytes for the next call, replies (multi-line included),
// commands, the anonymous login and QUIT. Relies on net/ for every socket
// call; all state is the one ControlConnection below.
#include "ftp/control.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int COMMAND_SIZE = 600;         // a command line with CR LF and NUL
constexpr int DEFAULT_TIMEOUT_MS = 25000; // when no positive time-out was configured
constexpr int SETTING_SIZE = 256;         // host and password text
constexpr int PORT_SIZE = 8;              // decimal port text

struct Settings {
    char host[SETTING_SIZE] = "localhost";
    char port[PORT_SIZE] = "21";
    char password[SETTING_SIZE] = "";
    int timeout_ms = DEFAULT_TIMEOUT_MS;
};

Settings settings;
ControlConnection conn;

// Drops the first count held bytes, keeping the rest at the front.
void consume(ControlConnection& c, int count) {
    std::memmove(c.inbuf, c.inbuf + count, static_cast<size_t>(c.held - count));
    c.held -= count;
}

int read_line(ControlConnection& c, char* line) {
    char* lf;
    while ((lf = static_cast<char*>(std::memchr(c.inbuf, '\n', static_cast<size_t>(c.held)))) ==
           nullptr) {
        if (c.held >= FTP_INBUF_SIZE - 1) {
            // A full buffer without a line feed is no line of ours: start over.
            c.held = 0;
        }
        long got = net_recv(c.control_socket, c.inbuf + c.held,
                            static_cast<size_t>(FTP_INBUF_SIZE - 1 - c.held));
        if (got <= 0) {
            return 0;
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
    return 1;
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

} // namespace

void ftp_configure(const FtpSettings& s) {
    std::snprintf(settings.host, sizeof settings.host, "%s", s.host ? s.host : "");
    std::snprintf(settings.port, sizeof settings.port, "%s", s.port ? s.port : "21");
    std::snprintf(settings.password, sizeof settings.password, "%s",
                  s.anonymous_password ? s.anonymous_password : "");
    settings.timeout_ms = s.timeout_ms > 0 ? s.timeout_ms : DEFAULT_TIMEOUT_MS;
}

NetSocket tcp_connect(const char* host, const char* service) {
    return net_connect(host, service, settings.timeout_ms);
}

int ftp_read_line(char* line) {
    return read_line(conn, line);
}

int ftp_read_reply(char* dest, int size) {
    char line[FTP_LINE_SIZE];
    if (!read_line(conn, line)) {
        return -1;
    }
    int code = reply_code(line);
    if (std::strlen(line) > 3 && line[3] == '-') {
        // The closing line repeats the first three characters, then a space.
        char tag[5] = {line[0], line[1], line[2], ' ', '\0'};
        char next[FTP_LINE_SIZE];
        while (read_line(conn, next)) {
            std::memcpy(line, next, sizeof line);
            if (std::strncmp(line, tag, 4) == 0) {
                break;
            }
        }
    }
    copy_text(dest, size, line);
    return code;
}

int ftp_command(const char* text, char* dest, int size) {
    char command[COMMAND_SIZE];
    // Cut the text, not the line end: a command without its CR LF would
    // run into the next one.
    int n = std::snprintf(command, sizeof command, "%.*s\r\n", COMMAND_SIZE - 3, text);
    if (n < 0 || net_send(conn.control_socket, command, std::strlen(command)) <= 0) {
        return -1;
    }
    return ftp_read_reply(dest, size);
}

int ftp_connect() {
    disconnect(conn);
    conn.control_socket = tcp_connect(settings.host, settings.port);
    if (conn.control_socket == NET_INVALID) {
        return 0;
    }
    bool logged_in = false;
    if (ftp_read_reply(nullptr, 0) == 220) {
        int r = ftp_command("USER anonymous", nullptr, 0);
        if (r == 331) {
            char pass[COMMAND_SIZE];
            std::snprintf(pass, sizeof pass, "PASS %s", settings.password);
            logged_in = ftp_command(pass, nullptr, 0) == 230;
        } else {
            logged_in = r == 230;
        }
    }
    if (!logged_in) {
        disconnect(conn);
        return 0;
    }
    ftp_command("TYPE I", nullptr, 0); // servers that refuse it still send files
    return 1;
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

namespace {
FtpFailure last_failure;
} // namespace

const FtpFailure& ftp_last_failure() {
    return last_failure;
}

void ftp_set_cancel(FtpCancelFn, void*) {}
