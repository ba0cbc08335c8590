// The test stand-in for the kit (see test_kit.h).
#include "tests/support/test_kit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "term/keys.h"
#include "term/output.h"

namespace {
TestKit kit_state;
KitSettings settings_state;
} // namespace

TestKit& test_kit() {
    return kit_state;
}

void test_kit_reset() {
    term_reset();
    pending_key.held = false;
    kit_state = TestKit{};
    key_set_clock(test_kit_now_ms);
}

void test_kit_type(const std::string& characters) {
    for (unsigned char c : characters) {
        kit_state.script.push_back({KIT_EVENT_CHARACTER, 1, c});
    }
}

void test_kit_type_scan(int scan_code) {
    kit_state.script.push_back({KIT_EVENT_EXTENDED, 1, static_cast<uint8_t>(scan_code)});
}

void test_kit_after_output() {
    kit_state.script.push_back({TEST_KIT_EVENT_AFTER_OUTPUT, 1, 0});
}

void test_kit_pause() {
    kit_state.script.push_back({TEST_KIT_EVENT_PAUSE, 1, 0});
}

void test_kit_resize(int rows) {
    kit_state.script.push_back({TEST_KIT_EVENT_RESIZE, rows, 0});
}

void test_kit_advance_clock(int ms) {
    kit_state.script.push_back({TEST_KIT_EVENT_CLOCK, ms, 0});
}

int64_t test_kit_now_ms() {
    return kit_state.now_ms;
}

std::string test_kit_take_output() {
    std::string taken;
    taken.swap(kit_state.output);
    return taken;
}

void test_kit_set_screen_size(int columns, int rows) {
    kit_state.screen_columns = columns;
    kit_state.screen_rows = rows;
}

KitSettings& kit_settings() {
    return settings_state;
}

void kit_parse_command_line(const char*) {}
void kit_parse_arguments(int, char**) {}
const char* kit_config_path() {
    return nullptr;
}
const char* kit_log_path() {
    return nullptr;
}
void kit_init() {}

void kit_display(const char* bytes, int count, int) {
    kit_state.display_calls.push_back(count);
    kit_state.output_seen = true;
    kit_state.output.append(bytes, static_cast<size_t>(count));
}

int kit_input_event(KitInputEvent* event, int timeout_ms, int) {
    ++kit_state.input_calls;
    while (!kit_state.script.empty() && kit_state.script.front().kind < 0) {
        const KitInputEvent step = kit_state.script.front();
        if (step.kind == TEST_KIT_EVENT_AFTER_OUTPUT) {
            if (!kit_state.mark_reached) {
                kit_state.mark_reached = true; // output from here on counts
                kit_state.output_seen = false;
            }
            if (!kit_state.output_seen) {
                if (timeout_ms == 0) {
                    return 0;
                }
                throw TestKitInputExhausted{};
            }
            kit_state.script.pop_front();
            kit_state.mark_reached = false;
            continue;
        }
        kit_state.script.pop_front();
        if (step.kind == TEST_KIT_EVENT_RESIZE) {
            kit_state.screen_rows = step.from_remote; // the rows ride in from_remote
        } else if (step.kind == TEST_KIT_EVENT_CLOCK) {
            kit_state.now_ms += step.from_remote; // so do the milliseconds
        } else if (timeout_ms == 0) {
            return 0;
        }
    }
    if (kit_state.script.empty()) {
        if (timeout_ms == 0) {
            return 0;
        }
        throw TestKitInputExhausted{};
    }
    *event = kit_state.script.front();
    kit_state.script.pop_front();
    return 1;
}

void kit_exit(int errorlevel, int) {
    ++kit_state.exits;
    throw TestKitExit{errorlevel};
}

// Stand-ins for the kit's queries: a plain ANSI terminal (80 x 25 and CP437
// unless a test says otherwise), no limit, a log kept in log_lines.
void kit_screen_size(int* columns, int* rows) {
    *columns = kit_state.screen_columns;
    *rows = kit_state.screen_rows;
}
bool kit_output_utf8() {
    return kit_state.output_utf8;
}
bool kit_caller_has_ansi() {
    return kit_state.caller_has_ansi;
}
long kit_seconds_left() {
    return kit_state.seconds_left;
}
void kit_set_text(KitText, const char*) {}
void kit_session_text(char* text, int size) {
    std::snprintf(text, static_cast<size_t>(size), "user Test Caller, node 1, link test");
}
void kit_log_open(const char*) {}
void kit_log(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    kit_state.log_lines.emplace_back(text);
}
bool kit_log_active() {
    return false;
}
