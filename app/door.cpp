// Start-up and shutdown: what the door hands the kit, and the first and last
// screens. The settings are read here and passed down to the FTP client and
// the message catalogue.
#include "app/door.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/settings.h"
#include "app/text.h"
#include "ftp/control.h"
#include "kit/kit.h"
#include "net/net.h"
#include "term/keys.h"
#include "term/messages.h"
#include "term/output.h"

namespace {

constexpr const char* PROGRAM_NAME = "QUILT 1.0";
constexpr const char* PROGRAM_VERSION = "1.0";
constexpr const char* COPYRIGHT_LINE = "Copyright (c) the QUILT developers";
constexpr int INACTIVITY_SECONDS = 600;
constexpr const char* CLEAR_AND_HOME = "\x1b[2J\x1b[1;1H";

DoorSettings door_settings;

const char* read_environment(const char* name) {
    return std::getenv(name);
}

// The door's clock for the times of keys (a typed prefix's pauses): the
// only place the door itself reads the time.
int64_t monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

const char* door_archive_host() {
    return door_settings.archive_host;
}

int option_hook(const char* word) {
    if (text_equals_no_case(word, "-ES") || text_equals_no_case(word, "/ES")) {
        current_language = LANG_SPANISH;
        return 1;
    }
    return 0;
}

void door_startup(const DoorCommandLine& command_line, int show_window_command) {
    door_settings = settings_load(read_environment);
    messages_set_host(door_settings.archive_host);
    key_set_clock(monotonic_ms);
    ftp_configure({door_settings.archive_host, door_settings.archive_port,
                   door_settings.anonymous_password, door_settings.net_timeout_ms});

    KitSettings& kit = kit_settings();
    std::snprintf(kit.program_name, sizeof kit.program_name, "%s", PROGRAM_NAME);
    std::snprintf(kit.version, sizeof kit.version, "%s", PROGRAM_VERSION);
    std::snprintf(kit.copyright, sizeof kit.copyright, "%s", COPYRIGHT_LINE);
    kit.option_hook = option_hook;
    kit.disabling_switches |= KIT_NO_LOCAL_NAME_PROMPT;

    if (command_line.argv != nullptr) {
        kit_parse_arguments(command_line.argc, command_line.argv);
    } else {
        kit_parse_command_line(command_line.text);
    }
    kit.show_window_command = show_window_command;
    kit_init();
    kit.inactivity_seconds = INACTIVITY_SECONDS;
    kit.inactivity_warning_seconds = 0;

    net_startup(); // a failure shows up as the unreachable-archive notice

    term_set_color(7, 0);
    term_write_str(CLEAR_AND_HOME);
    term_print_pipe("|07");
    term_print_pipe(message_text(MSG_CONNECTING));
    term_flush();
}

void door_shutdown() {
    term_set_color(7, 0);
    term_write_str(CLEAR_AND_HOME);
    term_flush();
    net_cleanup();
    kit_exit(0, 0);
}
