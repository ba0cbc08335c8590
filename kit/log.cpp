// The sysop's log file: one line per event, appended with one write each so
// that the lines of several nodes sharing a file never mix. Writing never
// blocks and never ends the session: a log that fails is closed with one
// line on stderr and the door goes on without it.
#include "kit/log.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include "kit/kit.h"
#include "kit/options.h"
#include "kit/settings.h"
#include "kit/tell.h"

namespace {

#ifdef _WIN32
int open_append(const char* path) {
    return _open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long write_some(int fd, const char* bytes, size_t count) {
    return _write(fd, bytes, static_cast<unsigned>(count));
}
void close_fd(int fd) {
    _close(fd);
}
bool local_time(std::time_t when, std::tm* out) {
    return localtime_s(out, &when) == 0;
}
#else
int open_append(const char* path) {
    return open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
}
long write_some(int fd, const char* bytes, size_t count) {
    return static_cast<long>(write(fd, bytes, count));
}
void close_fd(int fd) {
    close(fd);
}
bool local_time(std::time_t when, std::tm* out) {
    return localtime_r(&when, out) != nullptr;
}
#endif

constexpr long SECONDS_PER_DAY = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
long days_from_civil(long year, long month, long day) {
    year -= month <= 2 ? 1 : 0;
    long era = (year >= 0 ? year : year - 399) / 400;
    long year_of_era = year - era * 400;
    long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The inverse, for the signal handler, which may not call localtime.
void civil_from_days(long days, long* year, long* month, long* day) {
    days += 719468;
    long era = (days >= 0 ? days : days - 146096) / 146097;
    long day_of_era = days - era * 146097;
    long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    long shifted_month = (5 * day_of_year + 2) / 153;
    *day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    *month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    *year = year_of_era + era * 400 + (*month <= 2 ? 1 : 0);
}

// Writes value as exactly `digits` decimal digits (zero-padded) at out.
char* put_digits(char* out, long value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

// Writes a number without padding (negative numbers as 0); returns the end.
char* put_number(char* out, long value) {
    int digits = 1;
    value = value < 0 ? 0 : value;
    for (long rest = value; rest >= 10; rest /= 10) {
        ++digits;
    }
    return put_digits(out, value, digits);
}

// "YYYY-MM-DD HH:MM:SS" (19 bytes, no NUL) of a local time in seconds.
void put_stamp(char* out, long long local_seconds) {
    long days = static_cast<long>(local_seconds / SECONDS_PER_DAY);
    long rest = static_cast<long>(local_seconds % SECONDS_PER_DAY);
    if (rest < 0) {
        rest += SECONDS_PER_DAY;
        --days;
    }
    long year = 0, month = 0, day = 0;
    civil_from_days(days, &year, &month, &day);
    char* p = put_digits(out, year, 4);
    *p++ = '-';
    p = put_digits(p, month, 2);
    *p++ = '-';
    p = put_digits(p, day, 2);
    *p++ = ' ';
    p = put_digits(p, rest / 3600, 2);
    *p++ = ':';
    p = put_digits(p, rest / 60 % 60, 2);
    *p++ = ':';
    put_digits(p, rest % 60, 2);
}

// Seconds east of UTC at `when`, from the C library's local time.
long offset_at(std::time_t when) {
    std::tm local{};
    if (!local_time(when, &local)) {
        return 0;
    }
    long long local_seconds = static_cast<long long>(days_from_civil(
                                  local.tm_year + 1900L, local.tm_mon + 1L, local.tm_mday)) *
                                  SECONDS_PER_DAY +
                              local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    return static_cast<long>(local_seconds - static_cast<long long>(when));
}

void tell_sysop(const LogFile& log, const char* step, int error) {
    char text[sizeof log.path + 128];
    std::snprintf(text, sizeof text, "log %s: %s: %s; the door goes on without a log", log.path,
                  step, std::strerror(error));
    tell_sysop_line(settings_program_name(), text);
}

// Writes all of line, or fails without waiting.
bool write_line(int fd, const char* line, size_t length) {
    while (length > 0) {
        long n = write_some(fd, line, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        line += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

const char* end_cause(int exit_code) {
    switch (exit_code) {
    case 0:
        return "left";
    case KIT_EXIT_USAGE:
        return "usage";
    case KIT_EXIT_INIT_FAILED:
        return "could not start";
    case KIT_EXIT_CARRIER_LOST:
        return "carrier lost";
    case KIT_EXIT_INACTIVITY:
        return "idle";
    case KIT_EXIT_TIME_UP:
        return "time up";
    default:
        return "ended";
    }
}

LogFile kit_log_file;
std::mutex log_lock; // one writer at a time on kit_log_file

} // namespace

size_t log_format_line(char* out, size_t size, std::time_t when, long node, const char* text) {
    if (size == 0) {
        return 0;
    }
    long long local_seconds = static_cast<long long>(when) + offset_at(when);
    char stamp[20];
    put_stamp(stamp, local_seconds);
    stamp[19] = '\0';
    int n = std::snprintf(out, size, "%s node %ld: %s", stamp, node, text);
    size_t length = n < 0 ? 0 : static_cast<size_t>(n);
    if (length > size - 2) {
        length = size >= 2 ? size - 2 : 0; // room for the newline
    }
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 32 || c == 127) {
            out[i] = '?';
        }
    }
    if (size >= 2) {
        out[length++] = '\n';
    }
    out[length] = '\0';
    return length;
}

bool log_file_open(LogFile* log, const char* path) {
    log_file_close(log);
    std::snprintf(log->path, sizeof log->path, "%s", path);
    int fd = open_append(path);
    if (fd < 0) {
        tell_sysop(*log, "cannot open", errno);
        log->pending_count = 0;
        return false;
    }
    log->fd = fd;
    log->opened = true;
    int held = log->pending_count;
    log->pending_count = 0;
    for (int i = 0; i < held && log->fd >= 0; ++i) {
        log_file_write(log, log->pending[i].when, log->pending[i].text);
    }
    return true;
}

void log_file_write(LogFile* log, std::time_t when, const char* text) {
    if (log->fd < 0) {
        if (!log->opened && log->pending_count < LOG_PENDING_LINES) {
            LogPendingLine& line = log->pending[log->pending_count++];
            line.when = when;
            std::snprintf(line.text, sizeof line.text, "%s", text);
        }
        return;
    }
    char line[LOG_LINE_SIZE];
    size_t length = log_format_line(line, sizeof line, when, log->node, text);
    log->utc_offset = offset_at(when);
    if (!write_line(log->fd, line, length)) {
        int error = errno == EAGAIN || errno == EWOULDBLOCK ? EAGAIN : errno;
        tell_sysop(*log, "write", error);
        log_file_close(log);
    }
}

void log_file_close(LogFile* log) {
    if (log->fd >= 0) {
        close_fd(log->fd);
        log->fd = -1;
    }
}

void kit_log_open(const char* path) {
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::lock_guard<std::mutex> hold(log_lock);
    log_file_open(&kit_log_file, path);
}

bool kit_log_active() {
    std::lock_guard<std::mutex> hold(log_lock);
    return kit_log_file.fd >= 0;
}

void kit_log(const char* format, ...) {
    char text[LOG_TEXT_SIZE];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> hold(log_lock);
    log_file_write(&kit_log_file, std::time(nullptr), text);
}

void log_set_node(long node) {
    if (node == KIT_UNSET) {
        return;
    }
    std::lock_guard<std::mutex> hold(log_lock);
    kit_log_file.node = node;
}

void log_session_end(int exit_code) {
    kit_log("session end: exit code %d (%s)", exit_code, end_cause(exit_code));
}

void log_session_end_from_signal(int exit_code, const char* signal_name) {
    int fd = kit_log_file.fd;
    if (fd < 0) {
        return;
    }
    // Built by hand: snprintf and localtime are not safe in a signal handler.
    char line[128];
    char* p = line;
    put_stamp(p, static_cast<long long>(std::time(nullptr)) + kit_log_file.utc_offset);
    p += 19;
    char node_digits[24];
    *put_number(node_digits, kit_log_file.node) = '\0';
    char code_digits[24];
    *put_number(code_digits, exit_code) = '\0';
    const char* parts[] = {" node ",    node_digits, ": session end: exit code ",
                           code_digits, " (signal ", signal_name,
                           ")\n"};
    for (const char* part : parts) {
        for (const char* c = part; *c && p < line + sizeof line - 1; ++c) {
            *p++ = *c;
        }
    }
    write_line(fd, line, static_cast<size_t>(p - line));
}
