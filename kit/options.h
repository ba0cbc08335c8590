// The kit's command line: the record the option words fill in, the pure
// parse that fills it (testable without ending the process), and the help
// text. kit_parse_command_line / kit_parse_arguments wrap the parse and end
// the process on help or a bad option. Not for use outside kit/.
#pragma once

#include <cstddef>

#include "kit/kit.h"

constexpr int KIT_PATH_SIZE = 1024;   // bytes of a file or directory name
constexpr int KIT_FIELD_SIZE = 80;    // bytes of a name, location or BBS name
constexpr int KIT_MESSAGE_SIZE = 256; // bytes of a parse error message
constexpr int KIT_UNSET = -1;         // a number option that was not given

// What the command line asked for. Numbers are KIT_UNSET and texts empty
// when not given.
struct KitOptions {
    char config_file[KIT_PATH_SIZE] = "";      // -C: the sysop's configuration file
    char log_file[KIT_PATH_SIZE] = "";         // -LOG: the sysop's log file
    bool local = false;                        // -L: the local console is the caller
    char drop_path[KIT_PATH_SIZE] = "";        // -D: drop file or its directory
    long node = KIT_UNSET;                     // -N
    long bps = KIT_UNSET;                      // -B
    long port = KIT_UNSET;                     // -P: 0 is COM1
    long handle = KIT_UNSET;                   // -HANDLE: an open serial port's fd
    bool socket_given = false;                 // -SOCKET was given (its value may be bad)
    long socket = KIT_UNSET;                   // -SOCKET: an open socket's fd
    long address = KIT_UNSET;                  // -ADDRESS (hexadecimal): accepted, unused
    long irq = KIT_UNSET;                      // -IRQ: accepted, unused
    bool no_fossil = false;                    // -NOFOSSIL: accepted, unused
    bool no_fifo = false;                      // -NOFIFO: accepted, unused
    bool silent = false;                       // -SILENT: accepted, unused (no local window)
    long max_time_minutes = KIT_UNSET;         // -MAXTIME
    long time_left_minutes = KIT_UNSET;        // -TIMELEFT
    long security = KIT_UNSET;                 // -SECURITY: accepted, unused
    char user_name[KIT_FIELD_SIZE] = "";       // -USERNAME words
    char location[KIT_FIELD_SIZE] = "";        // -LOCATION words: accepted, unused
    char bbs_name[KIT_FIELD_SIZE] = "";        // -BBSNAME words: accepted, unused
    long graphics = KIT_UNSET;                 // -G: 1 ANSI, 0 off
    bool cp437_utf8 = false;                   // -CP437UTF8
    bool stdio = false;                        // -STDIO: the caller is on stdin/stdout
    char unknown_words[KIT_MESSAGE_SIZE] = ""; // option words nobody took, space-separated
};

enum KitParseResult {
    KIT_PARSE_OK = 0,   // options filled in
    KIT_PARSE_HELP = 1, // a help option was given: show the help, end
    KIT_PARSE_BAD = 2,  // an option lacks its value or has a bad one: message
};

// A record holding every default (nothing given).
KitOptions options_defaults();

// Parses the words in order into *options (which the caller starts from
// options_defaults()). Unknown option words go to `hook` (may be null); the
// ones it does not take are listed in unknown_words. On KIT_PARSE_BAD,
// `message` tells which option and why. Never ends the process and writes
// nothing.
KitParseResult options_parse(int count, const char* const* words, KitOptionHook hook,
                             KitOptions* options, char* message, size_t message_size);

// The same for one text: words separated by white space, no quoting.
KitParseResult options_parse_text(const char* text, KitOptionHook hook, KitOptions* options,
                                  char* message, size_t message_size);

// The help: a title line "<program name> Command Line Options", one line per
// option that does something (the door's own, from `door_options`, which
// may be null, among them), then one line naming the options accepted for
// compatibility that do nothing. Cut to buffer_size - 1 bytes.
void options_help_text(const char* program_name, const KitDoorOption* door_options, char* buffer,
                       size_t buffer_size);

// The one warning line for options.unknown_words (control bytes as "?").
void options_unknown_warning(const KitOptions& options, char* buffer, size_t size);

// The options the last kit_parse_* call produced (defaults before any).
const KitOptions& options_current();
