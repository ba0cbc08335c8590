// A tiny door on the real kit for the input side's link tests: starts the
// session, takes "-PROBE-IDLE<n>" as its inactivity limit in seconds (set
// after kit_init, as the door does), says "ready" and then echoes every
// input event as a line of text: "c<byte>" for a character, "x<scan code>"
// for an extended key.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"

namespace {

constexpr const char* IDLE_OPTION = "PROBE-IDLE"; // followed by the seconds
int idle_seconds = 0;

int probe_hook(const char* word) {
    size_t length = std::strlen(IDLE_OPTION);
    if (std::strncmp(word + 1, IDLE_OPTION, length) == 0) {
        idle_seconds = std::atoi(word + 1 + length);
        return 1;
    }
    return 0;
}

void say(const char* text) {
    kit_display(text, static_cast<int>(std::strlen(text)), 0);
}

} // namespace

int main(int argc, char** argv) {
    KitSettings& settings = kit_settings();
    std::snprintf(settings.program_name, sizeof settings.program_name, "input probe");
    settings.option_hook = probe_hook;
    kit_parse_arguments(argc, argv);
    kit_init();
    settings.inactivity_seconds = static_cast<uint16_t>(idle_seconds);
    say("ready\r\n");
    for (;;) {
        KitInputEvent event{};
        if (kit_input_event(&event, KIT_WAIT_FOREVER, 0)) {
            char line[16];
            std::snprintf(line, sizeof line, "%c%d\r\n",
                          event.kind == KIT_EVENT_EXTENDED ? 'x' : 'c', event.key_byte);
            say(line);
        }
    }
}
