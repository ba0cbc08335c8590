// The kit's settings record and its command line: the option table, the
// pure parse into a KitOptions record and the wrappers that end the process
// on help or a bad option. Relies on the C library, and on the link for
// telling the sysop (stdout/stderr, a message box on Windows).
#include "kit/options.h"

#include "kit/number.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/link.h"

namespace {

constexpr const char* KIT_OWN_NAME = "Door kit"; // program name when the door gives none
constexpr int HELP_SIZE = 4096;                  // bytes of the help text
constexpr int HELP_CAPTION_SIZE = 80;            // name (40) + " Command Line Options"

enum OptionId {
    OPT_CONFIG,
    OPT_LOCAL,
    OPT_DROPFILE,
    OPT_NODE,
    OPT_BPS,
    OPT_PORT,
    OPT_HANDLE,
    OPT_SOCKET,
    OPT_ADDRESS,
    OPT_IRQ,
    OPT_NOFOSSIL,
    OPT_NOFIFO,
    OPT_SILENT,
    OPT_MAXTIME,
    OPT_TIMELEFT,
    OPT_SECURITY,
    OPT_USERNAME,
    OPT_LOCATION,
    OPT_BBSNAME,
    OPT_GRAPHICS,
    OPT_CP437UTF8,
    OPT_PERSONALITY,
    OPT_STDIO,
    OPT_HELP,
};

enum ValueKind {
    VALUE_NONE,     // a switch
    VALUE_TEXT,     // the next word, whatever it is (paths may begin with "/")
    VALUE_NUMBER,   // the next word, read by its leading digits
    VALUE_HEX,      // the next word, hexadecimal
    VALUE_PORT,     // a number, or COM1, COM2 ... (COM1 is 0)
    VALUE_WORDS,    // every following word up to the next option word
    VALUE_OPTIONAL, // -G: a following non-option word is its value
};

struct OptionInfo {
    OptionId id;
    ValueKind kind;
    const char* names;   // space-separated, upper case, first one shown first
    const char* value;   // the value's name in the help, "" for none
    const char* meaning; // one line of help
};

constexpr OptionInfo OPTIONS[] = {
    {OPT_CONFIG, VALUE_TEXT, "C CONFIG CONFIGFILE CFGFILE CFG", "<file>", "Kit configuration file"},
    {OPT_LOCAL, VALUE_NONE, "L LOCAL", "", "Local mode, without a drop file"},
    {OPT_DROPFILE, VALUE_TEXT, "D DROPFILE", "<path>", "Drop-file directory and/or file name"},
    {OPT_NODE, VALUE_NUMBER, "N NODE", "<number>", "Node number"},
    {OPT_BPS, VALUE_NUMBER, "B BPS BAUD", "<number>", "Serial port bps rate"},
    {OPT_PORT, VALUE_PORT, "P PORT", "<n|COMn>", "Serial port (COM1 is 0)"},
    {OPT_HANDLE, VALUE_NUMBER, "HANDLE", "<number>", "Already open serial port handle"},
    {OPT_SOCKET, VALUE_NUMBER, "SOCKET", "<number>", "Already open TCP/IP (telnet) socket"},
    {OPT_ADDRESS, VALUE_HEX, "ADDRESS", "<hex>", "Serial port address"},
    {OPT_IRQ, VALUE_NUMBER, "IRQ", "<number>", "Serial port interrupt"},
    {OPT_NOFOSSIL, VALUE_NONE, "NOFOSSIL", "", "Serial port switch: no FOSSIL driver"},
    {OPT_NOFIFO, VALUE_NONE, "NOFIFO", "", "Serial port switch: no FIFO buffer"},
    {OPT_SILENT, VALUE_NONE, "SILENT", "", "No local display"},
    {OPT_MAXTIME, VALUE_NUMBER, "MAXTIME", "<minutes>", "Most minutes the user may stay"},
    {OPT_TIMELEFT, VALUE_NUMBER, "TIMELEFT", "<minutes>", "The user's time left"},
    {OPT_SECURITY, VALUE_NUMBER, "SECURITY", "<number>", "The user's security level"},
    {OPT_USERNAME, VALUE_WORDS, "USERNAME", "<words>", "The user's name"},
    {OPT_LOCATION, VALUE_WORDS, "LOCATION", "<words>", "The user's location"},
    {OPT_BBSNAME, VALUE_WORDS, "BBSNAME", "<words>", "The BBS's name"},
    {OPT_GRAPHICS, VALUE_OPTIONAL, "G GRAPHICS", "[0]", "ANSI display on (off with 0)"},
    {OPT_CP437UTF8, VALUE_NONE, "CP437UTF8", "", "Output converted from CP437 to UTF-8"},
    {OPT_PERSONALITY, VALUE_NONE, "PERSONALITY", "", "Accepted and ignored"},
    {OPT_STDIO, VALUE_NONE, "STDIO", "", "The caller is on stdin/stdout (pipe or pty)"},
    {OPT_HELP, VALUE_NONE, "? H HELP", "", "This help"},
};

KitOptions current_options = options_defaults();

bool is_option_word(const char* word) {
    return word[0] == '-' || word[0] == '/';
}

// True when `name` (any case) is one of the space-separated upper-case names.
bool name_in_list(const char* name, const char* names) {
    size_t length = std::strlen(name);
    const char* p = names;
    while (*p) {
        const char* end = std::strchr(p, ' ');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == length) {
            size_t i = 0;
            while (i < n && std::toupper(static_cast<unsigned char>(name[i])) == p[i]) {
                ++i;
            }
            if (i == n) {
                return true;
            }
        }
        p += n;
        while (*p == ' ') {
            ++p;
        }
    }
    return false;
}

const OptionInfo* find_option(const char* name) {
    for (const OptionInfo& option : OPTIONS) {
        if (name_in_list(name, option.names)) {
            return &option;
        }
    }
    return nullptr;
}

bool read_hex(const char* word, long* value) {
    const char* p = word;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
    }
    if (!std::isxdigit(static_cast<unsigned char>(*p))) {
        return false;
    }
    int64_t n = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
        int digit = std::isdigit(static_cast<unsigned char>(*p))
                        ? *p - '0'
                        : std::toupper(static_cast<unsigned char>(*p)) - 'A' + 10;
        n = n * 16 + digit;
        if (n > KIT_NUMBER_LIMIT) {
            n = KIT_NUMBER_LIMIT;
        }
    }
    *value = static_cast<long>(n);
    return true;
}

// A port number, or "COMn" (n from 1) for port n - 1.
bool read_port(const char* word, long* value) {
    long n = 0;
    if (kit_read_com_name(word, &n)) {
        if (n < 1) {
            return false;
        }
        *value = n - 1;
        return true;
    }
    return kit_read_number(word, value) && *value >= 0;
}

void copy_text(char* field, size_t size, const char* text) {
    std::snprintf(field, size, "%s", text);
}

long* number_field(KitOptions* options, OptionId id) {
    switch (id) {
    case OPT_NODE:
        return &options->node;
    case OPT_BPS:
        return &options->bps;
    case OPT_PORT:
        return &options->port;
    case OPT_HANDLE:
        return &options->handle;
    case OPT_SOCKET:
        return &options->socket;
    case OPT_ADDRESS:
        return &options->address;
    case OPT_IRQ:
        return &options->irq;
    case OPT_MAXTIME:
        return &options->max_time_minutes;
    case OPT_TIMELEFT:
        return &options->time_left_minutes;
    case OPT_SECURITY:
        return &options->security;
    default:
        return nullptr;
    }
}

char* words_field(KitOptions* options, OptionId id) {
    switch (id) {
    case OPT_USERNAME:
        return options->user_name;
    case OPT_LOCATION:
        return options->location;
    default:
        return options->bbs_name;
    }
}

void apply_switch(KitOptions* options, OptionId id) {
    switch (id) {
    case OPT_LOCAL:
        options->local = true;
        break;
    case OPT_NOFOSSIL:
        options->no_fossil = true;
        break;
    case OPT_NOFIFO:
        options->no_fifo = true;
        break;
    case OPT_SILENT:
        options->silent = true;
        break;
    case OPT_CP437UTF8:
        options->cp437_utf8 = true;
        break;
    case OPT_STDIO:
        options->stdio = true;
        break;
    default: // PERSONALITY: accepted and ignored
        break;
    }
}

} // namespace

KitOptions options_defaults() {
    KitOptions options{};
    options.node = KIT_UNSET;
    options.bps = KIT_UNSET;
    options.port = KIT_UNSET;
    options.handle = KIT_UNSET;
    options.socket = KIT_UNSET;
    options.address = KIT_UNSET;
    options.irq = KIT_UNSET;
    options.max_time_minutes = KIT_UNSET;
    options.time_left_minutes = KIT_UNSET;
    options.security = KIT_UNSET;
    options.graphics = KIT_UNSET;
    return options;
}

KitParseResult options_parse(int count, const char* const* words, KitOptionHook hook,
                             KitOptions* options, char* message, size_t message_size) {
    for (int i = 0; i < count; ++i) {
        const char* word = words[i];
        if (!is_option_word(word)) {
            continue; // words that are no option are ignored
        }
        const OptionInfo* option = find_option(word + 1);
        if (!option) {
            if (hook) {
                hook(word); // 0 from the hook: the word is ignored
            }
            continue;
        }
        if (option->id == OPT_HELP) {
            return KIT_PARSE_HELP;
        }
        bool has_next = i + 1 < count;
        switch (option->kind) {
        case VALUE_NONE:
            apply_switch(options, option->id);
            break;
        case VALUE_OPTIONAL:
            // The next word is the value unless it is an option of its own:
            // "-G -L" must not lose the -L.
            options->graphics = 1;
            if (has_next && !is_option_word(words[i + 1])) {
                long n = 0;
                if (!kit_read_number(words[i + 1], &n) || n == 0) {
                    options->graphics = 0;
                }
                ++i;
            }
            break;
        case VALUE_WORDS: {
            std::string text;
            while (i + 1 < count && !is_option_word(words[i + 1])) {
                if (!text.empty()) {
                    text += ' ';
                }
                text += words[++i];
            }
            if (text.empty()) {
                std::snprintf(message, message_size, "option %s needs a value", word);
                return KIT_PARSE_BAD;
            }
            copy_text(words_field(options, option->id), KIT_FIELD_SIZE, text.c_str());
            break;
        }
        default: {
            if (!has_next) {
                std::snprintf(message, message_size, "option %s needs a value", word);
                return KIT_PARSE_BAD;
            }
            const char* value = words[++i];
            if (option->kind == VALUE_TEXT) {
                char* field = option->id == OPT_CONFIG ? options->config_file : options->drop_path;
                copy_text(field, KIT_PATH_SIZE, value);
                break;
            }
            long n = 0;
            bool ok = option->kind == VALUE_HEX    ? read_hex(value, &n)
                      : option->kind == VALUE_PORT ? read_port(value, &n)
                                                   : kit_read_number(value, &n);
            if (!ok) {
                std::snprintf(message, message_size, "option %s needs %s, not \"%s\"", word,
                              option->kind == VALUE_HEX    ? "a hexadecimal number"
                              : option->kind == VALUE_PORT ? "a port number or COM1, COM2 ..."
                                                           : "a number",
                              value);
                return KIT_PARSE_BAD;
            }
            *number_field(options, option->id) = n;
            if (option->id == OPT_SOCKET) {
                options->socket_given = true;
            }
            break;
        }
        }
    }
    return KIT_PARSE_OK;
}

KitParseResult options_parse_text(const char* text, KitOptionHook hook, KitOptions* options,
                                  char* message, size_t message_size) {
    std::vector<std::string> words;
    const char* p = text ? text : "";
    while (*p) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        }
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        }
        if (p > start) {
            words.emplace_back(start, p);
        }
    }
    std::vector<const char*> pointers;
    for (const std::string& word : words) {
        pointers.push_back(word.c_str());
    }
    return options_parse(static_cast<int>(pointers.size()), pointers.data(), hook, options, message,
                         message_size);
}

void options_help_text(const char* program_name, char* buffer, size_t buffer_size) {
    std::string text = std::string(program_name) + " Command Line Options\n";
    for (const OptionInfo& option : OPTIONS) {
        std::string names;
        const char* p = option.names;
        while (*p) {
            const char* end = std::strchr(p, ' ');
            size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
            names += names.empty() ? "-" : ", -";
            names.append(p, n);
            p += n;
            while (*p == ' ') {
                ++p;
            }
        }
        if (*option.value) {
            names += ' ';
            names += option.value;
        }
        char line[160];
        std::snprintf(line, sizeof line, "  %-48s %s\n", names.c_str(), option.meaning);
        text += line;
    }
    std::snprintf(buffer, buffer_size, "%s", text.c_str());
}

const KitOptions& options_current() {
    return current_options;
}

const char* options_program_name() {
    const char* name = kit_settings().program_name;
    return name[0] ? name : KIT_OWN_NAME;
}

KitSettings& kit_settings() {
    static KitSettings settings{};
    return settings;
}

namespace {

// Ends the process on help or a bad option; else keeps the options.
void parse_finish(KitParseResult result, const KitOptions& options, const char* message) {
    if (result == KIT_PARSE_HELP) {
        static char help[HELP_SIZE];
        options_help_text(options_program_name(), help, sizeof help);
        char caption[HELP_CAPTION_SIZE];
        std::snprintf(caption, sizeof caption, "%s Command Line Options", options_program_name());
        link_tell_sysop(caption, help, false);
        std::exit(KIT_EXIT_USAGE);
    }
    if (result == KIT_PARSE_BAD) {
        link_tell_sysop(options_program_name(), message, true);
        std::exit(KIT_EXIT_USAGE);
    }
    current_options = options;
}

} // namespace

void kit_parse_command_line(const char* command_line) {
    KitOptions options = options_defaults();
    char message[KIT_MESSAGE_SIZE] = "";
    KitParseResult result = options_parse_text(command_line, kit_settings().option_hook, &options,
                                               message, sizeof message);
    parse_finish(result, options, message);
}

void kit_parse_arguments(int argc, char** argv) {
    KitOptions options = options_defaults();
    char message[KIT_MESSAGE_SIZE] = "";
    KitParseResult result =
        options_parse(argc > 1 ? argc - 1 : 0, argc > 1 ? argv + 1 : nullptr,
                      kit_settings().option_hook, &options, message, sizeof message);
    parse_finish(result, options, message);
}

const char* kit_config_path() {
    return current_options.config_file[0] ? current_options.config_file : nullptr;
}

const char* kit_log_path() {
    return nullptr; // no -LOG option yet
}
