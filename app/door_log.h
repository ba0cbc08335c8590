// The door's own lines in the sysop's log: every file shown. (The kit logs
// the session's start and end; notices are logged where they are drawn,
// "notice: ..."; the archive's failures in archive_wait.h.)
#pragma once

#include <cstdint>

// Marks the start of opening a file (the caller's Enter or I).
void door_log_file_opening();
// The file's bytes are in; the next key wait (its first screen is then
// complete) logs "file shown: PATH, N bytes, M ms to the first screen".
void door_log_file_showing(const char* path, int32_t bytes);
