// Settings from the environment. Values that would be unsafe in a text sent
// to the caller or an FTP command (control bytes, spaces) count as
// malformed, like a port that is no number.
#include "app/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Printable, no spaces, not empty, fits the field.
bool is_plain_word(const char* value, size_t size) {
    size_t n = std::strlen(value);
    if (n == 0 || n >= size) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (c <= 32 || c >= 127) {
            return false;
        }
    }
    return true;
}

// A decimal number in [low, high], digits only; -1 otherwise.
long parse_number(const char* value, long low, long high) {
    if (value == nullptr || *value == '\0' || std::strlen(value) > 9) {
        return -1;
    }
    for (const char* p = value; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return -1;
        }
    }
    long n = std::strtol(value, nullptr, 10);
    return n >= low && n <= high ? n : -1;
}

void take_word(char* field, size_t size, const char* value, const char* fallback) {
    std::snprintf(field, size, "%s",
                  value != nullptr && is_plain_word(value, size) ? value : fallback);
}

} // namespace

DoorSettings settings_load(const char* (*getenv_fn)(const char* name)) {
    DoorSettings s{};
    take_word(s.archive_host, sizeof s.archive_host, getenv_fn("QUILT_ARCHIVE_HOST"),
              QUILT_DEFAULT_ARCHIVE_HOST);
    take_word(s.anonymous_password, sizeof s.anonymous_password,
              getenv_fn("QUILT_ANONYMOUS_PASSWORD"), QUILT_DEFAULT_ANONYMOUS_PASSWORD);
    long port = parse_number(getenv_fn("QUILT_ARCHIVE_PORT"), 1, 65535);
    if (port < 0) {
        port = std::strtol(QUILT_DEFAULT_ARCHIVE_PORT, nullptr, 10);
    }
    std::snprintf(s.archive_port, sizeof s.archive_port, "%ld", port);
    long timeout = parse_number(getenv_fn("QUILT_NET_TIMEOUT_MS"), 1, 3600000);
    s.net_timeout_ms = timeout > 0 ? static_cast<int>(timeout) : QUILT_DEFAULT_NET_TIMEOUT_MS;
    return s;
}
