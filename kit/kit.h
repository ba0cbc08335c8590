// The door kit: everything about the door session with the caller. The door
// writes its settings, lets the kit parse the command line, starts the session
// and then talks to the caller only through kit_display and kit_input_event.
// The kit owns the link (local console, telnet socket, stdio, serial), the
// drop file, time limits, inactivity and carrier loss; it may end the process
// from its own threads at any time (see the exit codes below).
#pragma once

#include <cstdint>

constexpr int KIT_NAME_SIZE = 40; // bytes of the program name field
constexpr int KIT_TEXT_SIZE = 80; // bytes of the version and copyright fields
constexpr uint16_t KIT_NO_LOCAL_NAME_PROMPT =
    0x100; // disabling switch: no name prompt in local mode

// Exit codes of the process. 0 is the door's own (the caller left the door).
constexpr int KIT_EXIT_USAGE = 1;        // command-line help shown, or an option lacks its value
constexpr int KIT_EXIT_INIT_FAILED = 2;  // no drop file, unusable link, bad handle
constexpr int KIT_EXIT_CARRIER_LOST = 3; // the caller's link closed or failed; SIGHUP/SIGTERM
constexpr int KIT_EXIT_INACTIVITY = 4;   // no key for the inactivity limit
constexpr int KIT_EXIT_TIME_UP = 5;      // the caller's time in the door ran out

// Called by the command-line parse for every option word the kit does not
// know itself (the word with its leading "-" or "/"). Returns 1 if taken.
using KitOptionHook = int (*)(const char* word);

// One of the door's own options, for the kit's help: words as typed
// ("-ES"), and one line of meaning.
struct KitDoorOption {
    const char* words;
    const char* meaning;
};

// Settings the door writes before kit_parse_command_line / kit_init.
struct KitSettings {
    char program_name[KIT_NAME_SIZE] = "";       // caption, help title; empty: the kit's own name
    char version[KIT_TEXT_SIZE] = "";            // shown in the kit's about text
    char copyright[KIT_TEXT_SIZE] = "";          // copyright line
    KitOptionHook option_hook = nullptr;         // null: unknown options are ignored
    const KitDoorOption* door_options = nullptr; // the hook's options for the help, ended by
                                                 // a row with null words; null: none
    uint16_t inactivity_seconds = 0;             // 0: no inactivity limit
    uint16_t inactivity_warning_seconds = 0;     // 0: no warning before the limit
    uint16_t disabling_switches = 0;             // KIT_NO_LOCAL_NAME_PROMPT and friends
    int show_window_command = 0;                 // Windows nCmdShow; 2, 6, 7 mean minimised
    int output_utf8 = -1;  // without -CP437UTF8: 1 UTF-8, 0 CP437, -1 the kit's choice
    long max_minutes = -1; // without -MAXTIME: most minutes in the door; -1 none
    const char* session_language = nullptr; // named in the log's session-start line
};

// The kit's single settings record. Starts with the kit's defaults.
KitSettings& kit_settings();

// Parses the command line (the text after the program's name, words
// separated by white space, no quoting). Help options print the option list
// titled "<program name> Command Line Options" and end the process with
// KIT_EXIT_USAGE; so does an option that lacks its value, naming it.
void kit_parse_command_line(const char* command_line);

// Same, from a main()'s argument vector (argv[0] is skipped).
void kit_parse_arguments(int argc, char** argv);
// Both warn on stderr, in one line, of option words that neither the kit nor
// the hook took (the door still runs); kit_init repeats it in the log. With
// -LOG <file> they open the log (kit_log_open) before returning.

// The -C file of the last parse, or null when -C was not given.
const char* kit_config_path();
// The -LOG file of the last parse, or null when -LOG was not given (then the
// door may open a log of its own choosing).
const char* kit_log_path();

// Starts the session: reads the drop file (or takes local mode or the link
// named on the command line), opens the link, starts the input reader and
// the timers. On failure tells the sysop on stderr (a message box on
// Windows) and ends the process with KIT_EXIT_INIT_FAILED. Returns only with
// a running session.
void kit_init();

// Sends count bytes to the caller: converted to UTF-8 when asked for
// (-CP437UTF8), IAC doubled on telnet links. local_echo is accepted for the
// door's sake and ignored: the local console is the caller's screen in local
// mode. A write that fails means the carrier is lost.
void kit_display(const char* bytes, int count, int local_echo);

// One translated input event.
constexpr int KIT_EVENT_CHARACTER = 0; // key_byte is the character
constexpr int KIT_EVENT_EXTENDED = 1;  // key_byte is a PC scan code
constexpr int KIT_WAIT_FOREVER = -1;   // timeout for an infinite wait

struct KitInputEvent {
    int kind;         // KIT_EVENT_CHARACTER or KIT_EVENT_EXTENDED
    int from_remote;  // 1 from the caller, 0 from the sysop's keyboard
    uint8_t key_byte; // character byte or scan code
};

// Waits up to timeout_ms (KIT_WAIT_FOREVER: no limit) for one event; returns
// 1 with *event filled, 0 when none came in time. flags 0: full translation
// of escape sequences and control keys. Sequence bytes are awaited for up to
// 250 ms each, whatever the timeout. Enter is one CR event whether it came
// as CR, CR LF or a bare LF; cursor reports are never events. When the
// inactivity warning falls due during a wait (timeout not 0), the kit draws
// it on the bottom row, the cursor saved and restored around it; the next
// key blanks that row again before it is returned, so a door that keeps
// something there redraws it after a key.
int kit_input_event(KitInputEvent* event, int timeout_ms, int flags);

// The caller's terminal size as last reported (telnet NAWS or a cursor
// report); 80 x 25 when it never said. Rows are given as 20 to 100 and
// columns as 40 to 255, whatever the terminal says. The first call may wait
// for the answer to the question kit_init asked: 500 ms at most for NAWS,
// then 500 ms at most for the cursor report; later calls never wait.
void kit_screen_size(int* columns, int* rows);
// True when output is converted to UTF-8 (-CP437UTF8, or a UTF-8 local console).
bool kit_output_utf8();
// False when the drop file or -G 0 says the caller has no ANSI graphics.
bool kit_caller_has_ansi();
// Seconds the caller may still stay in the door; -1 when there is no limit.
long kit_seconds_left();
// The session for the sysop's log, once kit_init has run: "user NAME, node N,
// link LINK, time left T, charset C". Cut to size - 1 bytes.
void kit_session_text(char* text, int size);

// Texts the kit itself shows the caller, in the caller's language (CP437).
enum KitText {
    KIT_TEXT_TIME_UP = 0,            // the caller's time in the door is used up
    KIT_TEXT_INACTIVITY = 1,         // no key for the inactivity limit
    KIT_TEXT_INACTIVITY_WARNING = 2, // one line, shown before the limit
    KIT_TEXT_TERMINAL_RESTORE = 3,   // bytes that undo a terminal mode the door set;
                                     // sent before the kit's own last words
};
constexpr int KIT_TEXT_COUNT = 4;
// Replaces one of them; the text is kept by pointer and must outlive the session.
void kit_set_text(KitText id, const char* text);

// The sysop's log: appends "YYYY-MM-DD HH:MM:SS node N: text" lines to
// path. A log that cannot be opened gives one line on stderr; writing never
// blocks or ends the session.
void kit_log_open(const char* path);
// One log line (printf format, cut to one line); nothing without a log.
void kit_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True while a log file is open and writing to it works.
bool kit_log_active();

// Ends the session and the process with the errorlevel: restores the
// console, writes back what the BBS expects, and leaves the caller's
// connection open for the BBS unless hang_up is set. Does not return.
[[noreturn]] void kit_exit(int errorlevel, int hang_up);
