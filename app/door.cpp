// Start-up and shutdown: what the door hands the kit, and the first and last
// screens. The settings are read here and passed down to the FTP client and
// the message catalogue.
#include "app/door.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/door_log.h"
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
constexpr const char* CLEAR_AND_HOME = "\x1b[2J\x1b[1;1H";
constexpr const char* CONFIG_FILE_NAME = "quilt.cfg"; // looked for beside the program

DoorSettings door_settings;

// The door's own option, for the kit's help.
constexpr KitDoorOption DOOR_OPTIONS[] = {
    {"-ES, /ES", "All texts in Spanish"},
    {nullptr, nullptr},
};

// The texts the kit shows the caller itself, in the caller's language: set
// once the command line has chosen it, before the session's timers start.
void hand_over_kit_texts() {
    kit_set_text(KIT_TEXT_TIME_UP, message_text(MSG_KIT_TIME_UP));
    kit_set_text(KIT_TEXT_INACTIVITY, message_text(MSG_KIT_INACTIVITY));
    kit_set_text(KIT_TEXT_INACTIVITY_WARNING, message_text(MSG_KIT_IDLE_WARNING));
}

const char* read_environment(const char* name) {
    return std::getenv(name);
}

// The door's clock for the times of keys (a typed prefix's pauses): the
// only place the door itself reads the time.
int64_t monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// -C's file, else quilt.cfg in the program's folder when there is one.
std::string config_file_path(const char* program_path) {
    if (kit_config_path() != nullptr) {
        return kit_config_path();
    }
    if (program_path == nullptr || *program_path == '\0') {
        return "";
    }
    std::error_code error;
    std::filesystem::path beside =
        std::filesystem::path(program_path).parent_path() / CONFIG_FILE_NAME;
    return std::filesystem::is_regular_file(beside, error) ? beside.string() : "";
}

// The settings from the config file and the environment; their warnings go
// to stderr now and into the log once it is open.
void load_settings(const char* program_path) {
    std::string config = config_file_path(program_path);
    std::vector<std::string> warnings;
    door_settings =
        settings_load(config.empty() ? nullptr : config.c_str(), read_environment, &warnings);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM_NAME, warning.c_str());
        kit_log("settings: %s", warning.c_str());
    }
    std::fflush(stderr);
}

// What the command line did not say, the settings say: the kit's fields
// read by kit_init (charset, time) and after it (inactivity).
void hand_settings_to_kit(KitSettings* kit) {
    kit->output_utf8 = door_settings.output_utf8;
    kit->max_minutes = door_settings.max_minutes;
}

// One line of plain text, not one escape sequence (the caller's terminal
// would print them), then back to the BBS as a caller who left.
[[noreturn]] void end_for_a_caller_without_ansi() {
    kit_log("notice: the caller has no ANSI terminal");
    term_write_str(message_text(MSG_NEEDS_ANSI));
    term_write_str("\r\n");
    term_flush();
    kit_exit(0, 0);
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
    key_set_clock(monotonic_ms);
    KitSettings& kit = kit_settings();
    std::snprintf(kit.program_name, sizeof kit.program_name, "%s", PROGRAM_NAME);
    std::snprintf(kit.version, sizeof kit.version, "%s", PROGRAM_VERSION);
    std::snprintf(kit.copyright, sizeof kit.copyright, "%s", COPYRIGHT_LINE);
    kit.option_hook = option_hook;
    kit.door_options = DOOR_OPTIONS;
    kit.disabling_switches |= KIT_NO_LOCAL_NAME_PROMPT;

    if (command_line.argv != nullptr) {
        kit_parse_arguments(command_line.argc, command_line.argv);
    } else {
        kit_parse_command_line(command_line.text);
    }
    load_settings(command_line.program_path);
    if (kit_log_path() == nullptr && door_settings.log_file[0] != '\0') {
        kit_log_open(door_settings.log_file); // -LOG, when given, the kit has opened
    }
    if (current_language != LANG_SPANISH) {
        current_language = static_cast<Language>(door_settings.language);
    }
    messages_set_host(door_settings.archive_host);
    FtpSettings ftp{door_settings.archive_host, door_settings.archive_port,
                    door_settings.anonymous_password, door_settings.net_timeout_ms};
    ftp.connect_timeout_ms = door_settings.connect_timeout_ms;
    ftp_configure(ftp);

    hand_settings_to_kit(&kit);
    kit.show_window_command = show_window_command;
    hand_over_kit_texts();
    // Before kit_init: the limits hold from the session's first moment.
    kit.inactivity_seconds = static_cast<uint16_t>(door_settings.inactivity_seconds);
    kit.inactivity_warning_seconds =
        static_cast<uint16_t>(door_settings.inactivity_warning_seconds);
    kit.session_language = current_language == LANG_SPANISH ? "Spanish" : "English";
    kit_init();
    if (!kit_caller_has_ansi()) {
        end_for_a_caller_without_ansi();
    }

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
