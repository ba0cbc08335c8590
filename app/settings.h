// The door's settings: built-in defaults, then the config file, then the
// QUILT_* environment variables, each source overriding the one before; the
// command line (the kit's options, -ES) wins over all of them and is applied
// by the door. An unknown key or a malformed value gives one warning naming
// where it came from, and that source leaves the setting alone.
#pragma once

#include <string>
#include <vector>

constexpr int SETTING_TEXT_SIZE = 256;    // host and password
constexpr int SETTING_PATH_SIZE = 1024;   // the log file's path
constexpr int SETTING_UNSET = -1;         // a choice or limit that no source gave
constexpr long CONFIG_FILE_LIMIT = 65536; // bytes of a config file read at most

struct DoorSettings {
    char archive_host[SETTING_TEXT_SIZE];       // ArchiveHost, QUILT_ARCHIVE_HOST
    char anonymous_password[SETTING_TEXT_SIZE]; // AnonymousPassword, QUILT_ANONYMOUS_PASSWORD
    char archive_port[8];                       // ArchivePort, QUILT_ARCHIVE_PORT: 1-65535
    int net_timeout_ms;                         // NetTimeoutMs, QUILT_NET_TIMEOUT_MS
    int connect_timeout_ms;                     // ConnectTimeoutMs, QUILT_CONNECT_TIMEOUT_MS
    char log_file[SETTING_PATH_SIZE];           // LogFile, QUILT_LOG_FILE; empty: no log
    int language;                               // Language: LANG_ENGLISH or LANG_SPANISH
    int output_utf8;                // Charset: 1 UTF8, 0 CP437, SETTING_UNSET: the kit decides
    int inactivity_seconds;         // InactivitySeconds: 0 means no limit
    int inactivity_warning_seconds; // InactivityWarningSeconds: 0 means no warning
    int max_minutes;                // MaxMinutes: SETTING_UNSET means no limit of the door's
};

// The built-in defaults (the build's QUILT_* CMake values for the archive).
DoorSettings settings_defaults();

// The settings from a config file's text (null: no file) named config_name
// in warnings, then the environment through getenv_fn. Each problem adds one
// warning line ("quilt.cfg line 3: unknown key \"Colour\"; ignored").
DoorSettings settings_from(const char* config_text, const char* config_name,
                           const char* (*getenv_fn)(const char* name),
                           std::vector<std::string>* warnings);

// The same, reading the config file at config_path (null: none). A file
// that cannot be read gives one warning and the door goes on without it.
DoorSettings settings_load(const char* config_path, const char* (*getenv_fn)(const char* name),
                           std::vector<std::string>* warnings);
