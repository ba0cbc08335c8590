// The deployment settings: environment variables with build-time defaults.
// An empty or malformed value falls back to the default.
#pragma once

constexpr int SETTING_TEXT_SIZE = 256;

struct DoorSettings {
    char archive_host[SETTING_TEXT_SIZE];       // QUILT_ARCHIVE_HOST (ArchiveHost)
    char anonymous_password[SETTING_TEXT_SIZE]; // QUILT_ANONYMOUS_PASSWORD (AnonymousPassword)
    char archive_port[8];                       // QUILT_ARCHIVE_PORT, 1-65535
    int net_timeout_ms;                         // QUILT_NET_TIMEOUT_MS, 1 or more
};

// Reads the four variables through getenv_fn (getenv in production).
DoorSettings settings_load(const char* (*getenv_fn)(const char* name));
