// The one FTP control connection to the archive host: TCP connects with
// time-outs, the line and reply reader, commands, anonymous login, QUIT.
// Blocking throughout; writes nothing to the screen. Failures come back as
// -1 (no reply could be read), 0 (connect failed) or NET_INVALID.
#pragma once

#include "net/net.h"

constexpr int FTP_LINE_SIZE = 1024;  // a control line of at most 1023 characters and its NUL
constexpr int FTP_INBUF_SIZE = 4096; // receive buffer; at most 4095 bytes are held

struct ControlConnection {
    NetSocket control_socket = NET_INVALID; // connected control socket, or none
    char inbuf[FTP_INBUF_SIZE];             // received bytes not yet consumed, from the front
    int held = 0;                           // 0..4095
};

// Where and how to log in; set once at start-up, before the first connect.
struct FtpSettings {
    const char* host;               // ArchiveHost: a name or a dotted IPv4 address
    const char* port;               // decimal service text, "21" in production
    const char* anonymous_password; // AnonymousPassword
    int timeout_ms;                 // send/receive time-out of every socket
    int connect_timeout_ms = 0;     // time-out of a TCP connect; 0: timeout_ms
};

constexpr int FTP_REASON_SIZE = 256; // a failure's text with its NUL

enum FtpFailureKind {
    FTP_FAILURE_NONE = 0,      // the last operation worked
    FTP_FAILURE_ERROR = 1,     // the archive or the network failed: text says how
    FTP_FAILURE_CANCELLED = 2, // the cancel check asked to stop
    FTP_FAILURE_TOO_LONG = 3,  // a command would not fit a line: nothing was sent
};

// Why the last connect, command or transfer failed: the step and the
// operating system's or server's reason, e.g.
// "archive 10.0.0.5:21: connect: Connection refused".
struct FtpFailure {
    int kind = FTP_FAILURE_NONE;
    char text[FTP_REASON_SIZE] = {};
};
const FtpFailure& ftp_last_failure();

// Asked at least every 100 ms while a connect, a reply or a transfer waits;
// returning true abandons the wait (FTP_FAILURE_CANCELLED) and resets the
// control connection, so the next request connects anew. Null: never.
using FtpCancelFn = bool (*)(void* context);
void ftp_set_cancel(FtpCancelFn cancel, void* context);
// Called once for every connect or transfer that fails (not for a cancel),
// with the failure, as it happens: also for a first try that a retry then
// mends. The door writes it for the sysop. Null: nothing is called.
using FtpReportFn = void (*)(const FtpFailure& failure);
void ftp_set_report(FtpReportFn report);
void ftp_configure(const FtpSettings& settings);

// Connects to host:service (IPv4, stream), trying each resolved address in
// turn, within connect_timeout_ms in all, with both send and receive
// time-outs (timeout_ms) set. Returns the socket or NET_INVALID, the reason
// then in ftp_last_failure(). ftp_connect passes the configured host and port.
NetSocket tcp_connect(const char* host, const char* service);

// Reads one line (without its line end, cut to 1023 characters) into line
// (at least FTP_LINE_SIZE bytes). Returns 1, or 0 when no more bytes come.
int ftp_read_line(char* line);
// Reads one (possibly multi-line) reply; copies its last line into dest when
// given. Returns the reply code or -1. A reply must be whole within one
// time-out of its first byte and at most 64 KiB and 1000 lines long; one
// that is not (or a cancelled wait) gives -1 and resets the connection.
int ftp_read_reply(char* dest, int size);
// Sends text + CR LF and reads the reply. Returns the code or -1. A text of
// more than 597 characters is cut so that its line end is always sent.
int ftp_command(const char* text, char* dest, int size);
// Connects and logs in anonymously (QUIT on any old connection first).
// Returns 1 when logged in, else 0.
int ftp_connect();
// Sends QUIT without awaiting the reply and closes; safe when not connected.
void ftp_disconnect();
// Takes s, already connected, as the control socket (QUIT and close on any
// old one first) with nothing held. For tests and fuzzing, which feed the
// reader from a socket pair; the door always goes through ftp_connect.
void ftp_adopt_socket(NetSocket s);
// True while a control socket is open.
bool ftp_connected();
// The numeric address of the host the control socket is connected to, into
// host (NET_HOST_SIZE bytes): where data connections go. 0, or -1 when
// there is no control connection.
int ftp_peer_host(char* host);
