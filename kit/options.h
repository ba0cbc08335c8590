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

// What the command line asked for. Numbers are KIT_UNSET when not given.
struct KitOptions {
    char config_file[KIT_PATH_SIZE]; // -C: accepted, not read
    bool local;                      // -L: the local console is the caller
    char drop_path[KIT_PATH_SIZE];   // -D: drop file or its directory; empty: none
    long node;                       // -N
    long bps;                        // -B
    long port;                       // -P: 0 is COM1
    long handle;                     // -HANDLE: an open serial port's fd
    bool socket_given;               // -SOCKET was given (its value may be bad)
    long socket;                     // -SOCKET: an open socket's fd
    long address;                    // -ADDRESS (hexadecimal)
    long irq;                        // -IRQ
    bool no_fossil;                  // -NOFOSSIL
    bool no_fifo;                    // -NOFIFO
    bool silent;                     // -SILENT
    long max_time_minutes;           // -MAXTIME
    long time_left_minutes;          // -TIMELEFT
    long security;                   // -SECURITY
    char user_name[KIT_FIELD_SIZE];  // -USERNAME words; empty: not given
    char location[KIT_FIELD_SIZE];   // -LOCATION words
    char bbs_name[KIT_FIELD_SIZE];   // -BBSNAME words
    int graphics;                    // -G: 1 ANSI, 0 off, KIT_UNSET not given
    bool cp437_utf8;                 // -CP437UTF8
    bool stdio;                      // -STDIO: the caller is on stdin/stdout
};

enum KitParseResult {
    KIT_PARSE_OK = 0,   // options filled in
    KIT_PARSE_HELP = 1, // a help option was given: show the help, end
    KIT_PARSE_BAD = 2,  // an option lacks its value or has a bad one: message
};

// A record holding every default (nothing given).
KitOptions options_defaults();

// Parses the words in order into *options (which the caller starts from
// options_defaults()). Unknown option words go to `hook` (may be null).
// On KIT_PARSE_BAD, `message` tells which option and why. Never ends the
// process and writes nothing.
KitParseResult options_parse(int count, const char* const* words, KitOptionHook hook,
                             KitOptions* options, char* message, size_t message_size);

// The same for one text: words separated by white space, no quoting.
KitParseResult options_parse_text(const char* text, KitOptionHook hook, KitOptions* options,
                                  char* message, size_t message_size);

// The help: a title line "<program name> Command Line Options", then one
// line per option. Cut to buffer_size - 1 bytes.
void options_help_text(const char* program_name, char* buffer, size_t buffer_size);

// The options the last kit_parse_* call produced (defaults before any).
const KitOptions& options_current();

// The program name for messages: the door's, or the kit's own when empty.
const char* options_program_name();
