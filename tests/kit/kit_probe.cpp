// A tiny door on the real kit for the end-to-end link tests: parses its
// arguments, starts the session, and on -PROBE-BYTES sends every byte
// 0x80-0xFF and one more 0xFF; on -PROBE-QUERIES sends what the kit's
// queries answer ("ansi=1 left=-1"); on -PROBE-FLOOD sends 64 KiB flushes
// for ever (a caller who stops reading); on -PROBE-WAIT sends "ready" and
// waits for one key. Then ends with errorlevel 0, leaving the link open.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/kit.h"

namespace {

bool probe_bytes = false;
bool probe_queries = false;
bool probe_flood = false;
bool probe_wait = false;

constexpr int FLOOD_FLUSH = 65536; // bytes of one flush, as the door's output buffer holds

bool same_no_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

int probe_hook(const char* word) {
    if (same_no_case(word + 1, "PROBE-BYTES")) {
        probe_bytes = true;
        return 1;
    }
    if (same_no_case(word + 1, "PROBE-QUERIES")) {
        probe_queries = true;
        return 1;
    }
    if (same_no_case(word + 1, "PROBE-FLOOD")) {
        probe_flood = true;
        return 1;
    }
    if (same_no_case(word + 1, "PROBE-WAIT")) {
        probe_wait = true;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    KitSettings& settings = kit_settings();
    std::strcpy(settings.program_name, "KIT PROBE");
    settings.option_hook = probe_hook;
    kit_parse_arguments(argc, argv);
    kit_init();
    if (probe_bytes) {
        char bytes[129];
        for (int i = 0; i < 128; ++i) {
            bytes[i] = static_cast<char>(0x80 + i);
        }
        bytes[128] = static_cast<char>(0xFF);
        kit_display(bytes, sizeof bytes, 0);
    }
    if (probe_queries) {
        char text[64];
        int n = std::snprintf(text, sizeof text, "ansi=%d left=%ld", kit_caller_has_ansi() ? 1 : 0,
                              kit_seconds_left());
        kit_display(text, n, 0);
    }
    if (probe_flood) {
        std::vector<char> page(FLOOD_FLUSH, 'x');
        for (;;) {
            kit_display(page.data(), FLOOD_FLUSH, 0);
        }
    }
    if (probe_wait) {
        kit_display("ready", 5, 0);
        KitInputEvent event{};
        kit_input_event(&event, KIT_WAIT_FOREVER, 0);
    }
    kit_exit(0, 0);
}
