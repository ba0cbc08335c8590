// The door session: kit_init (drop file, link, time allowed), kit_display,
// kit_exit and the InputLink record the input side works through. The end
// of the session is claimed once (first caller wins) so that the main
// thread, the input threads and signal handlers never end it twice.

#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "kit/cp437.h"
#include "kit/dropfile.h"
#include "kit/end_claim.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "kit/link.h"
#include "kit/link_plan.h"
#include "kit/log.h"
#include "kit/options.h"
#include "kit/settings.h"
#include "kit/tell.h"
#include "kit/texts.h"

// Sanitizer builds: the process ends with _exit, which skips LeakSanitizer's
// check at exit, so the end of a session runs the check itself.
#if defined(__SANITIZE_ADDRESS__)
#define QUILT_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILT_LEAK_CHECK 1
#endif
#endif
#ifdef QUILT_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#ifdef QUILT_LEAK_CHECK
constexpr int LEAK_EXIT_CODE = 23; // LeakSanitizer's own exit code
#endif

// The exit code to end with: in sanitizer builds with leak detection on
// (ASAN_OPTIONS detect_leaks=1), LEAK_EXIT_CODE when memory was leaked (the
// report is on stderr); otherwise code as given.
int exit_code_after_leak_check(int code) {
#ifdef QUILT_LEAK_CHECK
    if (__lsan_do_recoverable_leak_check() != 0) {
        return LEAK_EXIT_CODE;
    }
#endif
    return code;
}

constexpr int END_MESSAGE_TIMEOUT_MS = 1000;   // the last words may not hold up the end
constexpr const char* DEFAULT_USER = "Caller"; // user name when nobody gives one
// A caller whose terminal takes no byte for this long is gone, as if the
// carrier were lost; QUILT_SEND_TIMEOUT_MS shortens it for tests.
constexpr int SEND_TIMEOUT_MS = 60000;
constexpr const char* SEND_TIMEOUT_VARIABLE = "QUILT_SEND_TIMEOUT_MS";

struct Session {
    bool started = false; // kit_init has run
    bool utf8 = false;    // output converted from CP437 to UTF-8
    bool telnet = false;  // 0xFF doubled on output
    bool has_ansi = true; // the caller's terminal shows ANSI graphics
    int send_timeout_ms = SEND_TIMEOUT_MS;
    int64_t seconds_allowed = -1; // < 0: no limit
    int64_t started_ms = 0;       // kit_init, on the monotonic clock
    char user_name[KIT_FIELD_SIZE] = "";
    char location[KIT_FIELD_SIZE] = "";
    char bbs_name[KIT_FIELD_SIZE] = "";
    long node = KIT_UNSET;
    long security = KIT_UNSET;
    LinkPlan link{}; // for the sysop's log
};

Session session;
std::atomic<bool> link_broken{false}; // a write failed: send nothing more
std::timed_mutex output_lock;         // one writer at a time on the link
std::vector<uint8_t> encoded;         // the flush being sent; guarded by output_lock

[[noreturn]] void session_end(int exit_code, const char* message);

[[noreturn]] void init_failed(const char* what) {
    char text[KIT_PATH_SIZE + KIT_MESSAGE_SIZE + 64];
    std::snprintf(text, sizeof text, "cannot start the session: %s", what);
    kit_log("%s", text);
    log_session_end(KIT_EXIT_INIT_FAILED);
    link_restore();
    tell_sysop(settings_program_name(), text, true);
    std::exit(KIT_EXIT_INIT_FAILED);
}

// QUILT_SEND_TIMEOUT_MS when it is a positive number, else the default.
int send_timeout_from_environment() {
    const char* text = std::getenv(SEND_TIMEOUT_VARIABLE);
    char* end = nullptr;
    long value = text ? std::strtol(text, &end, 10) : 0;
    if (!text || end == text || *end != '\0' || value <= 0 || value > SEND_TIMEOUT_MS) {
        return SEND_TIMEOUT_MS;
    }
    return static_cast<int>(value);
}

// Whether the locale from the environment names UTF-8. The process's own
// locale is put back: the door's text handling assumes the C locale.
bool environment_locale_is_utf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string saved = current ? current : "C";
    const char* name = std::setlocale(LC_CTYPE, "");
    std::string upper;
    for (const char* p = name ? name : ""; *p; ++p) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return upper.find("UTF-8") != std::string::npos || upper.find("UTF8") != std::string::npos;
}

void take_field(char* field, const char* from_options, const char* from_drop) {
    const char* value = *from_options ? from_options : from_drop;
    std::snprintf(field, KIT_FIELD_SIZE, "%s", value);
}

// Encodes the bytes whole and hands them to the link in one write, so a
// flush leaves as one send; false when the link failed. Call with
// output_lock held.
bool write_encoded(const uint8_t* bytes, size_t count, int timeout_ms) {
    encoded.resize(count * CP437_UTF8_MAX);
    size_t used = 0;
    size_t n = cp437_encode(bytes, count, session.utf8, session.telnet, encoded.data(),
                            encoded.size(), &used);
    return used == count && link_write(encoded.data(), n, timeout_ms);
}

// The serial port a drop file named, for the sysop's log.
void log_serial_port(const LinkPlan& plan) {
    char speed[32] = "its own speed";
    if (plan.bps != KIT_UNSET) {
        std::snprintf(speed, sizeof speed, "%ld bps", plan.bps);
    }
    if (plan.fd != KIT_UNSET) {
        kit_log("serial port opened: inherited handle %ld, %s", plan.fd, speed);
    } else {
        kit_log("serial port opened: COM%ld, %s", plan.port + 1, speed);
    }
}

// --- the input side's view of the session ----------------------------------

int read_from_caller(uint8_t* buffer, int size) {
    return link_read(buffer, size);
}

void display_to_caller(const char* bytes, int count) {
    kit_display(bytes, count, 0);
}

void send_raw_to_caller(const uint8_t* bytes, int count) {
    if (count <= 0 || link_broken) {
        return;
    }
    bool ok;
    {
        std::lock_guard<std::timed_mutex> hold(output_lock);
        ok = link_write(bytes, static_cast<size_t>(count), session.send_timeout_ms);
    }
    if (!ok) {
        link_broken = true;
        session_end(KIT_EXIT_CARRIER_LOST, nullptr);
    }
}

void end_from_input(int exit_code, const char* message) {
    session_end(exit_code, message);
}

InputLink input_link() {
    InputLink link;
    link.read = read_from_caller;
    link.display = display_to_caller;
    link.send_raw = send_raw_to_caller;
    link.end = end_from_input;
    link.text = texts_get;
    link.settings = &kit_settings();
    link.telnet = session.telnet;
    link.ansi = kit_caller_has_ansi();
    link.seconds_allowed = session.seconds_allowed;
    return link;
}

} // namespace

void kit_init() {
    if (session.started) {
        return;
    }
    const KitOptions& options = options_current();
    DropInfo drop{};
    bool have_drop = false;
    bool named = link_named_on_command_line(options);
    char error[KIT_PATH_SIZE + KIT_MESSAGE_SIZE] = "";
    if (options.drop_path[0] || !named) {
        // Without -D the drop file is looked for in the current directory.
        const char* where = options.drop_path[0] ? options.drop_path : ".";
        char found[KIT_PATH_SIZE] = "";
        if (!drop_find(where, options.node, found, sizeof found, error, sizeof error) ||
            !drop_load(found, &drop, error, sizeof error)) {
            if (!named && !options.drop_path[0]) {
                char cwd[KIT_PATH_SIZE] = ".";
                if (!getcwd(cwd, sizeof cwd)) {
                    std::snprintf(cwd, sizeof cwd, ".");
                }
                std::snprintf(error, sizeof error,
                              "no drop file: looked for DOOR32.SYS, DOOR.SYS, DORINFO1.DEF in "
                              "%s; give its path with -D <path>, or name the link with -L "
                              "(local), -SOCKET <n> or -STDIO",
                              cwd);
            }
            init_failed(error);
        }
        have_drop = true;
    }
    LinkPlan plan;
    plan.console_utf8 = options.cp437_utf8 || kit_settings().output_utf8 == 1;
    plan.console_title = settings_program_name();
    plan.show_window_command = kit_settings().show_window_command;
    if (!link_plan(options, have_drop ? &drop : nullptr, &plan, error, sizeof error)) {
        init_failed(error);
    }
    log_set_node(options.node != KIT_UNSET ? options.node : (have_drop ? drop.node : KIT_UNSET));
    if (!link_open(plan, error, sizeof error)) {
        init_failed(error);
    }
    if (plan.kind == LINK_SERIAL && have_drop) {
        log_serial_port(plan);
    }
    session.telnet = link_is_telnet();
    session.link = plan;
    const KitSettings& door = kit_settings();
    session.utf8 = options.cp437_utf8 || door.output_utf8 == 1 ||
                   (door.output_utf8 < 0 && plan.kind == LINK_LOCAL && !have_drop &&
                    environment_locale_is_utf8());
    const DropInfo* from = have_drop ? &drop : nullptr;
    take_field(session.user_name, options.user_name,
               from && from->user_name[0] ? from->user_name : DEFAULT_USER);
    take_field(session.location, options.location, from ? from->location : "");
    take_field(session.bbs_name, options.bbs_name, from ? from->bbs_name : "");
    session.node = options.node != KIT_UNSET ? options.node : (from ? from->node : KIT_UNSET);
    session.security =
        options.security != KIT_UNSET ? options.security : (from ? from->security : KIT_UNSET);
    session.seconds_allowed = link_seconds_allowed(
        from ? from->seconds_left : DROP_NO_LIMIT, options.time_left_minutes,
        options.max_time_minutes != KIT_UNSET ? options.max_time_minutes : door.max_minutes);
    long graphics =
        options.graphics != KIT_UNSET ? options.graphics : (from ? from->graphics : KIT_UNSET);
    session.has_ansi = graphics != 0;
    session.send_timeout_ms = send_timeout_from_environment();
    if (options.unknown_words[0]) {
        char warning[KIT_MESSAGE_SIZE + 64];
        options_unknown_warning(options, warning, sizeof warning);
        kit_log("warning: %s", warning);
    }
    session.started_ms = input_now_ms();
    session.started = true;
    // Logged before the reader starts: a link that is already gone ends
    // the session from there at once, and its end line must follow this.
    char started[KIT_MESSAGE_SIZE];
    kit_session_text(started, sizeof started);
    const char* language = kit_settings().session_language;
    kit_log("session start: %s%s%s", started, language ? ", language " : "",
            language ? language : "");
    input_start(input_link());
}

void kit_display(const char* bytes, int count, int) {
    if (!session.started) {
        kit_init();
    }
    input_sync_settings();
    if (!bytes || count <= 0 || link_broken) {
        return;
    }
    bool ok;
    {
        std::lock_guard<std::timed_mutex> hold(output_lock);
        ok = write_encoded(reinterpret_cast<const uint8_t*>(bytes), static_cast<size_t>(count),
                           session.send_timeout_ms);
    }
    if (!ok) {
        link_broken = true;
        session_end(KIT_EXIT_CARRIER_LOST, nullptr);
    }
}

void kit_exit(int errorlevel, int hang_up) {
    if (!end_claim()) {
        link_park(); // another thread is ending the session already
    }
    log_session_end(errorlevel);
    {
        // Let a write in progress on another thread finish, but never wait long.
        std::unique_lock<std::timed_mutex> hold(output_lock, std::defer_lock);
        (void)hold.try_lock_for(std::chrono::milliseconds(END_MESSAGE_TIMEOUT_MS));
        link_restore();
        if (hang_up) {
            link_hang_up();
        }
        std::fflush(nullptr);
        _exit(exit_code_after_leak_check(errorlevel));
    }
}

namespace {

void session_end(int exit_code, const char* message) {
    if (!end_claim()) {
        link_park(); // the first caller ends the process
    }
    log_session_end(exit_code);
    if (message && session.started && !link_broken) {
        std::unique_lock<std::timed_mutex> hold(output_lock, std::defer_lock);
        if (hold.try_lock_for(std::chrono::milliseconds(END_MESSAGE_TIMEOUT_MS))) {
            // The last words stand apart from whatever the screen held, in
            // the terminal's ordinary modes.
            const char* restore = texts_get(KIT_TEXT_TERMINAL_RESTORE);
            std::string text = std::string(restore ? restore : "") + "\r\n\r\n" + message + "\r\n";
            write_encoded(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                          END_MESSAGE_TIMEOUT_MS);
        }
    }
    link_restore();
    std::fflush(nullptr);
    _exit(exit_code_after_leak_check(exit_code));
}

} // namespace

bool kit_output_utf8() {
    return session.utf8;
}

bool kit_caller_has_ansi() {
    return session.has_ansi;
}

long kit_seconds_left() {
    if (!session.started || session.seconds_allowed < 0) {
        return -1;
    }
    int64_t left = session.seconds_allowed - (input_now_ms() - session.started_ms) / 1000;
    return left > 0 ? static_cast<long>(left) : 0;
}

void kit_session_text(char* text, int size) {
    char link[64];
    const LinkPlan& plan = session.link;
    switch (plan.kind) {
    case LINK_LOCAL:
        std::snprintf(link, sizeof link, "local console");
        break;
    case LINK_STDIO:
        std::snprintf(link, sizeof link, "stdio");
        break;
    case LINK_HANDLE:
        std::snprintf(link, sizeof link, "%s %ld", session.telnet ? "telnet socket" : "handle",
                      plan.fd);
        break;
    case LINK_SERIAL:
        if (plan.fd != KIT_UNSET) {
            std::snprintf(link, sizeof link, "serial handle %ld", plan.fd);
        } else {
            std::snprintf(link, sizeof link, "serial COM%ld", plan.port + 1);
        }
        break;
    }
    char time_left[32] = "no limit";
    if (session.seconds_allowed >= 0) {
        std::snprintf(time_left, sizeof time_left, "%lld min",
                      static_cast<long long>((session.seconds_allowed + 59) / 60));
    }
    std::snprintf(text, static_cast<size_t>(size),
                  "user %s, node %ld, link %s, time left %s, charset %s", session.user_name,
                  session.node == KIT_UNSET ? 0L : session.node, link, time_left,
                  session.utf8 ? "UTF-8" : "CP437");
}
