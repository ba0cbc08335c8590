// The cancel check, deadline-bounded receives and the last failure's record.
// Relies on net/ for the socket waits; the clock is the steady clock.
#include "ftp/wait.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "ftp/control.h"

namespace {

constexpr int ARCHIVE_NAME_SIZE = 96; // "archive HOST:PORT: ", cut to fit

struct CancelCheck {
    FtpCancelFn ask = nullptr;
    void* context = nullptr;
};

struct FailureRecord {
    FtpFailure failure;
    FtpReportFn report = nullptr;
    bool reported = false; // this failure went to the report function
    char archive[ARCHIVE_NAME_SIZE] = "archive: ";
    size_t detail_at = 0; // where the text after the archive's name starts
};

CancelCheck cancel_check;
FailureRecord record;

bool ask_cancel(void*) {
    return ftp_cancel_asked();
}

} // namespace

int64_t ftp_now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool ftp_cancel_asked() {
    return cancel_check.ask != nullptr && cancel_check.ask(cancel_check.context);
}

NetStop ftp_net_stop() {
    NetStop stop;
    stop.ask = ask_cancel;
    return stop;
}

long ftp_receive(NetSocket s, char* bytes, size_t count, int64_t deadline_ms) {
    for (;;) {
        if (ftp_cancel_asked()) {
            return FTP_RECV_CANCELLED;
        }
        int64_t left = deadline_ms - ftp_now_ms();
        if (left <= 0) {
            return FTP_RECV_TIMED_OUT;
        }
        int ready = net_wait_readable(s, static_cast<int>(left < NET_POLL_MS ? left : NET_POLL_MS));
        if (ready < 0) {
            return -1;
        }
        if (ready > 0) {
            return net_recv(s, bytes, count);
        }
    }
}

void ftp_set_cancel(FtpCancelFn cancel, void* context) {
    cancel_check.ask = cancel;
    cancel_check.context = context;
}

const FtpFailure& ftp_last_failure() {
    return record.failure;
}

void ftp_failure_archive(const char* host, const char* port) {
    std::snprintf(record.archive, sizeof record.archive, "archive %s:%s: ", host, port);
}

void ftp_fail(int kind, const char* format, ...) {
    // Formatted first: an argument may be the detail of the failure before.
    char detail[FTP_REASON_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    FtpFailure& f = record.failure;
    f.kind = kind;
    record.reported = false;
    int n = std::snprintf(f.text, sizeof f.text, "%s", record.archive);
    record.detail_at = n > 0 && static_cast<size_t>(n) < sizeof f.text ? static_cast<size_t>(n) : 0;
    std::snprintf(f.text + record.detail_at, sizeof f.text - record.detail_at, "%s", detail);
    // The text reaches a log and a console: a server's words must not
    // carry control bytes there.
    for (char* p = f.text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127) {
            *p = '?';
        }
    }
}

void ftp_set_report(FtpReportFn report) {
    record.report = report;
}

void ftp_fail_report() {
    int kind = record.failure.kind;
    if (record.report == nullptr || record.reported || kind == FTP_FAILURE_NONE ||
        kind == FTP_FAILURE_CANCELLED) {
        return;
    }
    record.reported = true;
    record.report(record.failure);
}

void ftp_fail_clear() {
    record.failure.kind = FTP_FAILURE_NONE;
    record.failure.text[0] = '\0';
    record.detail_at = 0;
}

const char* ftp_fail_detail() {
    return record.failure.text + record.detail_at;
}
