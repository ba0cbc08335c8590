// A tiny door on the real kit for the input side's link tests: starts the
// session with "-PROBE-IDLE<n>" as its inactivity limit in seconds and
// "-PROBE-WARN<n>" as the warning before it (set before kit_init, as the
// door does), says "ready" and then echoes every input event as a line of
// text: "c<byte>" for a character, "x<scan code>" for an extended key.
// "-PROBE-SIZE" first says "size <columns>x<rows>" (kit_screen_size) and
// again at every "s" typed; "-PROBE-BUSY" never waits for a key;
// "-PROBE-LATE" sets the limits after kit_init instead, before its first
// output.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kit/kit.h"

namespace {

constexpr const char* IDLE_OPTION = "PROBE-IDLE"; // followed by the seconds
constexpr const char* WARN_OPTION = "PROBE-WARN"; // followed by the seconds
int idle_seconds = 0;
int warn_seconds = 0;
bool report_size = false;
bool busy = false;
bool late = false;

bool number_option(const char* word, const char* name, int* value) {
    size_t length = std::strlen(name);
    if (std::strncmp(word + 1, name, length) != 0) {
        return false;
    }
    *value = std::atoi(word + 1 + length);
    return true;
}

int probe_hook(const char* word) {
    if (number_option(word, IDLE_OPTION, &idle_seconds) ||
        number_option(word, WARN_OPTION, &warn_seconds)) {
        return 1;
    }
    if (std::strcmp(word + 1, "PROBE-SIZE") == 0) {
        report_size = true;
        return 1;
    }
    if (std::strcmp(word + 1, "PROBE-BUSY") == 0) {
        busy = true;
        return 1;
    }
    if (std::strcmp(word + 1, "PROBE-LATE") == 0) {
        late = true;
        return 1;
    }
    return 0;
}

void say(const char* text) {
    kit_display(text, static_cast<int>(std::strlen(text)), 0);
}

void say_size() {
    int columns = 0;
    int rows = 0;
    kit_screen_size(&columns, &rows);
    char line[32];
    std::snprintf(line, sizeof line, "size %dx%d\r\n", columns, rows);
    say(line);
}

} // namespace

int main(int argc, char** argv) {
    KitSettings& settings = kit_settings();
    std::snprintf(settings.program_name, sizeof settings.program_name, "input probe");
    settings.option_hook = probe_hook;
    kit_parse_arguments(argc, argv);
    if (late) {
        kit_init();
    }
    settings.inactivity_seconds = static_cast<uint16_t>(idle_seconds);
    settings.inactivity_warning_seconds = static_cast<uint16_t>(warn_seconds);
    kit_init();
    if (report_size) {
        say_size();
    }
    say("ready\r\n");
    while (busy) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
    for (;;) {
        KitInputEvent event{};
        if (kit_input_event(&event, KIT_WAIT_FOREVER, 0)) {
            char line[16];
            std::snprintf(line, sizeof line, "%c%d\r\n",
                          event.kind == KIT_EVENT_EXTENDED ? 'x' : 'c', event.key_byte);
            say(line);
            if (report_size && event.kind == KIT_EVENT_CHARACTER && event.key_byte == 's') {
                say_size();
            }
        }
    }
}
