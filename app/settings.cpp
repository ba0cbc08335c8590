// The settings' sources, one table row per setting: its config key, its
// environment variable (if it has one) and the function that checks and
// stores a value. Values that would be unsafe in a text sent to the caller
// or an FTP command (control bytes, spaces) count as malformed, like a port
// that is no number.
#include "app/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/text.h"
#include "term/messages.h"

namespace {

constexpr int WARNING_SIZE = 400;          // one warning line
constexpr long TIMEOUT_MS_LIMIT = 3600000; // an hour: more is a typing error
constexpr long SECONDS_LIMIT = 65535;      // the kit's inactivity fields are 16-bit
constexpr long MINUTES_LIMIT = 65535;

// Printable, no spaces, not empty, fits the field.
bool is_plain_word(const char* value, size_t size) {
    size_t n = std::strlen(value);
    if (n == 0 || n >= size) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (c <= 32 || c == 127) {
            return false;
        }
    }
    return true;
}

// A path: not empty, fits, no control bytes (spaces allowed).
bool is_plain_path(const char* value, size_t size) {
    size_t n = std::strlen(value);
    if (n == 0 || n >= size) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (c < 32 || c == 127) {
            return false;
        }
    }
    return true;
}

// A decimal number in [low, high], digits only; -1 otherwise.
long parse_number(const char* value, long low, long high) {
    if (*value == '\0' || std::strlen(value) > 9) {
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

bool take_word(char* field, size_t size, const char* value) {
    if (!is_plain_word(value, size)) {
        return false;
    }
    std::snprintf(field, size, "%s", value);
    return true;
}

bool take_number(int* field, const char* value, long low, long high) {
    long n = parse_number(value, low, high);
    if (n < 0) {
        return false;
    }
    *field = static_cast<int>(n);
    return true;
}

bool set_host(DoorSettings* s, const char* v) {
    return take_word(s->archive_host, sizeof s->archive_host, v);
}
bool set_password(DoorSettings* s, const char* v) {
    return take_word(s->anonymous_password, sizeof s->anonymous_password, v);
}
bool set_port(DoorSettings* s, const char* v) {
    long port = parse_number(v, 1, 65535);
    if (port < 0) {
        return false;
    }
    std::snprintf(s->archive_port, sizeof s->archive_port, "%ld", port);
    return true;
}
bool set_net_timeout(DoorSettings* s, const char* v) {
    return take_number(&s->net_timeout_ms, v, 1, TIMEOUT_MS_LIMIT);
}
bool set_connect_timeout(DoorSettings* s, const char* v) {
    return take_number(&s->connect_timeout_ms, v, 1, TIMEOUT_MS_LIMIT);
}
bool set_log_file(DoorSettings* s, const char* v) {
    if (!is_plain_path(v, sizeof s->log_file)) {
        return false;
    }
    std::snprintf(s->log_file, sizeof s->log_file, "%s", v);
    return true;
}
bool set_language(DoorSettings* s, const char* v) {
    if (text_equals_no_case(v, "English")) {
        s->language = LANG_ENGLISH;
    } else if (text_equals_no_case(v, "Spanish")) {
        s->language = LANG_SPANISH;
    } else {
        return false;
    }
    return true;
}
bool set_charset(DoorSettings* s, const char* v) {
    if (text_equals_no_case(v, "CP437")) {
        s->output_utf8 = 0;
    } else if (text_equals_no_case(v, "UTF8") || text_equals_no_case(v, "UTF-8")) {
        s->output_utf8 = 1;
    } else {
        return false;
    }
    return true;
}
bool set_inactivity(DoorSettings* s, const char* v) {
    return take_number(&s->inactivity_seconds, v, 0, SECONDS_LIMIT);
}
bool set_inactivity_warning(DoorSettings* s, const char* v) {
    return take_number(&s->inactivity_warning_seconds, v, 0, SECONDS_LIMIT);
}
bool set_max_minutes(DoorSettings* s, const char* v) {
    return take_number(&s->max_minutes, v, 1, MINUTES_LIMIT);
}

struct SettingRow {
    const char* key;      // the config file's key (any case)
    const char* variable; // the environment variable, or null
    const char* expected; // what a good value is, for the warning
    bool (*apply)(DoorSettings* settings, const char* value); // false: malformed
};

constexpr SettingRow SETTING_ROWS[] = {
    {"ArchiveHost", "QUILT_ARCHIVE_HOST", "a host name or address", set_host},
    {"ArchivePort", "QUILT_ARCHIVE_PORT", "a port from 1 to 65535", set_port},
    {"AnonymousPassword", "QUILT_ANONYMOUS_PASSWORD", "one word without spaces", set_password},
    {"NetTimeoutMs", "QUILT_NET_TIMEOUT_MS", "milliseconds from 1 to 3600000", set_net_timeout},
    {"ConnectTimeoutMs", "QUILT_CONNECT_TIMEOUT_MS", "milliseconds from 1 to 3600000",
     set_connect_timeout},
    {"LogFile", "QUILT_LOG_FILE", "a file name", set_log_file},
    {"Language", nullptr, "English or Spanish", set_language},
    {"Charset", nullptr, "CP437 or UTF8", set_charset},
    {"InactivitySeconds", nullptr, "seconds from 0 to 65535", set_inactivity},
    {"InactivityWarningSeconds", nullptr, "seconds from 0 to 65535", set_inactivity_warning},
    {"MaxMinutes", nullptr, "minutes from 1 to 65535", set_max_minutes},
};

void warn(std::vector<std::string>* warnings, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// One warning line; control bytes from the file or the environment show as "?".
void warn(std::vector<std::string>* warnings, const char* format, ...) {
    char line[WARNING_SIZE];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    warnings->push_back(text_printable(line));
}

const SettingRow* row_of_key(const std::string& key) {
    for (const SettingRow& row : SETTING_ROWS) {
        if (text_equals_no_case(key.c_str(), row.key)) {
            return &row;
        }
    }
    return nullptr;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The line without its comment: ";" or "#" at its start or after white space.
std::string without_comment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        bool starts_word = i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t';
        if ((line[i] == ';' || line[i] == '#') && starts_word) {
            return line.substr(0, i);
        }
    }
    return line;
}

void apply_config_line(const std::string& raw, const char* where, DoorSettings* settings,
                       std::vector<std::string>* warnings) {
    std::string line = trimmed(without_comment(raw));
    if (line.empty()) {
        return;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
        warn(warnings, "%s: \"%s\" is not Key = value; ignored", where, line.c_str());
        return;
    }
    std::string key = trimmed(line.substr(0, equals));
    std::string value = trimmed(line.substr(equals + 1));
    const SettingRow* row = row_of_key(key);
    if (row == nullptr) {
        warn(warnings, "%s: unknown key \"%s\"; ignored", where, key.c_str());
        return;
    }
    if (!row->apply(settings, value.c_str())) {
        warn(warnings, "%s: %s = \"%s\" is not %s; the default stays", where, row->key,
             value.c_str(), row->expected);
    }
}

void apply_config(const char* text, const char* name, DoorSettings* settings,
                  std::vector<std::string>* warnings) {
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3; // the byte-order mark some Windows editors write
    }
    int line_number = 0;
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        std::string line(p, length);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        ++line_number;
        char where[WARNING_SIZE];
        std::snprintf(where, sizeof where, "%s line %d", name, line_number);
        apply_config_line(line, where, settings, warnings);
        p = end ? end + 1 : p + length;
    }
}

void apply_environment(const char* (*getenv_fn)(const char* name), DoorSettings* settings,
                       std::vector<std::string>* warnings) {
    for (const SettingRow& row : SETTING_ROWS) {
        const char* value = row.variable != nullptr ? getenv_fn(row.variable) : nullptr;
        if (value == nullptr || *value == '\0') {
            continue; // an empty variable counts as not set
        }
        if (!row.apply(settings, value)) {
            warn(warnings, "%s = \"%s\" is not %s; ignored", row.variable, value, row.expected);
        }
    }
}

} // namespace

DoorSettings settings_defaults() {
    DoorSettings s{};
    std::snprintf(s.archive_host, sizeof s.archive_host, "%s", QUILT_DEFAULT_ARCHIVE_HOST);
    std::snprintf(s.anonymous_password, sizeof s.anonymous_password, "%s",
                  QUILT_DEFAULT_ANONYMOUS_PASSWORD);
    std::snprintf(s.archive_port, sizeof s.archive_port, "%s", QUILT_DEFAULT_ARCHIVE_PORT);
    s.net_timeout_ms = QUILT_DEFAULT_NET_TIMEOUT_MS;
    s.connect_timeout_ms = QUILT_DEFAULT_CONNECT_TIMEOUT_MS;
    s.log_file[0] = '\0';
    s.language = LANG_ENGLISH;
    s.output_utf8 = SETTING_UNSET;
    s.inactivity_seconds = 600;
    s.inactivity_warning_seconds = 0;
    s.max_minutes = SETTING_UNSET;
    return s;
}

DoorSettings settings_from(const char* config_text, const char* config_name,
                           const char* (*getenv_fn)(const char* name),
                           std::vector<std::string>* warnings) {
    DoorSettings s = settings_defaults();
    if (config_text != nullptr) {
        apply_config(config_text, config_name, &s, warnings);
    }
    apply_environment(getenv_fn, &s, warnings);
    return s;
}

DoorSettings settings_load(const char* config_path, const char* (*getenv_fn)(const char* name),
                           std::vector<std::string>* warnings) {
    if (config_path == nullptr) {
        return settings_from(nullptr, "", getenv_fn, warnings);
    }
    std::string text;
    std::FILE* file = std::fopen(config_path, "rb");
    if (file == nullptr) {
        warn(warnings, "%s: cannot be read: %s; the defaults stay", config_path,
             std::strerror(errno));
        return settings_from(nullptr, "", getenv_fn, warnings);
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 &&
           text.size() < static_cast<size_t>(CONFIG_FILE_LIMIT)) {
        text.append(buffer, n);
    }
    std::fclose(file);
    if (text.size() > static_cast<size_t>(CONFIG_FILE_LIMIT)) {
        text.resize(static_cast<size_t>(CONFIG_FILE_LIMIT));
        warn(warnings, "%s: longer than %ld bytes; the rest is ignored", config_path,
             CONFIG_FILE_LIMIT);
    }
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end()); // NUL ends the text
    return settings_from(text.c_str(), config_path, getenv_fn, warnings);
}
