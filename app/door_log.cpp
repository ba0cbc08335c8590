// The door's log lines. The time to a file's first screen is measured here,
// with the real clock, from the key that asked for the file to the first key
// wait after its bytes came in.
#include "app/door_log.h"

#include <chrono>
#include <cstdio>

#include "kit/kit.h"
#include "term/keys.h"

namespace {

constexpr int LOG_TEXT_SIZE = 512; // one line's text, cut to one line by the kit

using Clock = std::chrono::steady_clock;

struct FileTiming {
    Clock::time_point opening{};
    char path[LOG_TEXT_SIZE] = "";
    int32_t bytes = 0;
};

FileTiming file_timing;

void log_file_shown() {
    auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - file_timing.opening);
    kit_log("file shown: %s, %ld bytes, %lld ms to the first screen", file_timing.path,
            static_cast<long>(file_timing.bytes), static_cast<long long>(elapsed.count()));
}

} // namespace

void door_log_file_opening() {
    file_timing.opening = Clock::now();
}

void door_log_file_showing(const char* path, int32_t bytes) {
    std::snprintf(file_timing.path, sizeof file_timing.path, "%s", path);
    file_timing.bytes = bytes;
    key_on_next_wait(log_file_shown);
}
