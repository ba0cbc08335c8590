// The kit's settings record and its command line: the option table, the
// pure parse into a KitOptions record and the wrappers that end the process
// on help or a bad option. Each row of the table names the field its value
// goes to, so an option cannot be parsed and then dropped.
#include "kit/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/log.h"
#include "kit/number.h"
#include "kit/settings.h"
#include "kit/tell.h"

namespace {

constexpr int HELP_SIZE = 4096;       // bytes of the help text
constexpr int HELP_CAPTION_SIZE = 80; // name (40) + " Command Line Options"
constexpr int HELP_NAMES_WIDTH = 44;  // column where an option's meaning starts

enum ValueKind {
    VALUE_SWITCH,   // no value: sets a flag
    VALUE_PATH,     // the next word, whatever it is (paths may begin with "/")
    VALUE_NUMBER,   // the next word, read by its leading digits
    VALUE_HEX,      // the next word, hexadecimal
    VALUE_PORT,     // a number, or COM1, COM2 ... (COM1 is 0)
    VALUE_WORDS,    // every following word up to the next option word
    VALUE_GRAPHICS, // -G: a following non-option word is its value
    VALUE_HELP,     // show the help and end
};

using FlagField = bool KitOptions::*;
using NumberField = long KitOptions::*;
using PathField = char (KitOptions::*)[KIT_PATH_SIZE];
using WordsField = char (KitOptions::*)[KIT_FIELD_SIZE];

// One option: its words, its value, the field that value goes to (exactly
// one of the four, matching the kind; none for help) and its help line.
struct OptionRow {
    const char* names; // space-separated, upper case, first one shown first
    ValueKind kind;
    const char* value;   // the value's name in the help, "" for none
    const char* meaning; // one line of help
    bool does_nothing;   // accepted for compatibility only
    FlagField flag;
    NumberField number;
    PathField path;
    WordsField words;
    FlagField given; // also set when the option is given (may be null)
};

// The rows are built only through these, so a kind always comes with a
// field of the type its value needs.
constexpr OptionRow switch_row(const char* names, FlagField flag, const char* meaning,
                               bool does_nothing = false) {
    return {names, VALUE_SWITCH, "",      meaning, does_nothing,
            flag,  nullptr,      nullptr, nullptr, nullptr};
}
constexpr OptionRow number_row(const char* names, ValueKind kind, NumberField number,
                               const char* value, const char* meaning, bool does_nothing = false,
                               FlagField given = nullptr) {
    return {names, kind, value, meaning, does_nothing, nullptr, number, nullptr, nullptr, given};
}
constexpr OptionRow path_row(const char* names, PathField path, const char* value,
                             const char* meaning) {
    return {names, VALUE_PATH, value, meaning, false, nullptr, nullptr, path, nullptr, nullptr};
}
constexpr OptionRow words_row(const char* names, WordsField words, const char* meaning,
                              bool does_nothing = false) {
    return {names,   VALUE_WORDS, "<words>", meaning, does_nothing,
            nullptr, nullptr,     nullptr,   words,   nullptr};
}
constexpr OptionRow help_row(const char* names, const char* meaning) {
    return {names, VALUE_HELP, "", meaning, false, nullptr, nullptr, nullptr, nullptr, nullptr};
}

constexpr bool DOES_NOTHING = true; // for the compatibility rows

constexpr OptionRow OPTIONS[] = {
    path_row("C CONFIG CONFIGFILE CFGFILE CFG", &KitOptions::config_file, "<file>",
             "Configuration file"),
    path_row("LOG", &KitOptions::log_file, "<file>", "Log file: one line per event is added"),
    switch_row("L LOCAL", &KitOptions::local, "Local mode, without a drop file"),
    switch_row("STDIO", &KitOptions::stdio, "The caller is on stdin/stdout (pipe or pty)"),
    number_row("SOCKET", VALUE_NUMBER, &KitOptions::socket, "<number>",
               "Already open TCP/IP (telnet) socket", false, &KitOptions::socket_given),
    path_row("D DROPFILE", &KitOptions::drop_path, "<path>",
             "Drop-file directory and/or file name"),
    number_row("N NODE", VALUE_NUMBER, &KitOptions::node, "<number>", "Node number"),
    number_row("P PORT", VALUE_PORT, &KitOptions::port, "<n|COMn>", "Serial port (COM1 is 0)"),
    number_row("B BPS BAUD", VALUE_NUMBER, &KitOptions::bps, "<number>", "Serial port bps rate"),
    number_row("HANDLE", VALUE_NUMBER, &KitOptions::handle, "<number>",
               "Already open serial port handle"),
    number_row("MAXTIME", VALUE_NUMBER, &KitOptions::max_time_minutes, "<minutes>",
               "Most minutes the user may stay"),
    number_row("TIMELEFT", VALUE_NUMBER, &KitOptions::time_left_minutes, "<minutes>",
               "The user's time left"),
    words_row("USERNAME", &KitOptions::user_name, "The user's name"),
    number_row("G GRAPHICS", VALUE_GRAPHICS, &KitOptions::graphics, "[0]",
               "ANSI display on (off with 0: the door then only says it needs ANSI)"),
    switch_row("CP437UTF8", &KitOptions::cp437_utf8, "Output converted from CP437 to UTF-8"),
    help_row("? H HELP", "This help"),
    // Accepted so that BBS command lines written for other doors still run.
    number_row("ADDRESS", VALUE_HEX, &KitOptions::address, "<hex>", "Serial port address",
               DOES_NOTHING),
    number_row("IRQ", VALUE_NUMBER, &KitOptions::irq, "<number>", "Serial port interrupt",
               DOES_NOTHING),
    switch_row("NOFOSSIL", &KitOptions::no_fossil, "No FOSSIL driver", DOES_NOTHING),
    switch_row("NOFIFO", &KitOptions::no_fifo, "No FIFO buffer", DOES_NOTHING),
    switch_row("SILENT", &KitOptions::silent, "No local display", DOES_NOTHING),
    number_row("SECURITY", VALUE_NUMBER, &KitOptions::security, "<number>",
               "The user's security level", DOES_NOTHING),
    words_row("LOCATION", &KitOptions::location, "The user's location", DOES_NOTHING),
    words_row("BBSNAME", &KitOptions::bbs_name, "The BBS's name", DOES_NOTHING),
    switch_row("PERSONALITY", nullptr, "Accepted and ignored", DOES_NOTHING),
};

// A row's field matches its kind: exactly one target, of the right type.
constexpr bool row_is_whole(const OptionRow& row) {
    int targets = (row.flag != nullptr) + (row.number != nullptr) + (row.path != nullptr) +
                  (row.words != nullptr);
    switch (row.kind) {
    case VALUE_SWITCH:
        return row.flag != nullptr ? targets == 1 : row.does_nothing && targets == 0;
    case VALUE_PATH:
        return row.path != nullptr && targets == 1;
    case VALUE_WORDS:
        return row.words != nullptr && targets == 1;
    case VALUE_HELP:
        return targets == 0;
    default:
        return row.number != nullptr && targets == 1;
    }
}

constexpr bool table_is_whole() {
    for (const OptionRow& row : OPTIONS) {
        if (!row_is_whole(row) || row.names == nullptr || row.names[0] == '\0') {
            return false;
        }
    }
    return true;
}
static_assert(table_is_whole(), "every option row needs the one field its kind fills");

KitOptions current_options;

bool is_option_word(const char* word) {
    return word[0] == '-' || word[0] == '/';
}

// Calls each(name, length) for the space-separated names of a row.
template <typename Each> void for_each_name(const char* names, Each each) {
    const char* p = names;
    while (*p) {
        const char* end = std::strchr(p, ' ');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        each(p, n);
        p += n;
        while (*p == ' ') {
            ++p;
        }
    }
}

// True when `name` (any case) is one of the space-separated upper-case names.
bool name_in_list(const char* name, const char* names) {
    size_t length = std::strlen(name);
    bool found = false;
    for_each_name(names, [&](const char* p, size_t n) {
        size_t i = 0;
        while (n == length && i < n && std::toupper(static_cast<unsigned char>(name[i])) == p[i]) {
            ++i;
        }
        found = found || (n == length && i == n);
    });
    return found;
}

const OptionRow* find_option(const char* name) {
    for (const OptionRow& option : OPTIONS) {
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

bool read_value(ValueKind kind, const char* word, long* value) {
    switch (kind) {
    case VALUE_HEX:
        return read_hex(word, value);
    case VALUE_PORT:
        return read_port(word, value);
    default:
        return kit_read_number(word, value);
    }
}

const char* value_wanted(ValueKind kind) {
    switch (kind) {
    case VALUE_HEX:
        return "a hexadecimal number";
    case VALUE_PORT:
        return "a port number or COM1, COM2 ...";
    default:
        return "a number";
    }
}

void note_unknown(KitOptions* options, const char* word) {
    size_t used = std::strlen(options->unknown_words);
    std::snprintf(options->unknown_words + used, sizeof options->unknown_words - used, "%s%s",
                  used ? " " : "", word);
}

// -G: on, unless the next word reads as the number 0 (as "0", "N" and any
// word that does not begin with a number do). An option word is no value:
// "-G -L" must not lose the -L. Returns the words used up.
int take_graphics(const OptionRow& row, int count, const char* const* words, int i,
                  KitOptions* options) {
    options->*row.number = 1;
    if (i + 1 >= count || is_option_word(words[i + 1])) {
        return 0;
    }
    long n = 0;
    if (!kit_read_number(words[i + 1], &n) || n == 0) {
        options->*row.number = 0;
    }
    return 1;
}

} // namespace

KitOptions options_defaults() {
    return KitOptions{};
}

KitParseResult options_parse(int count, const char* const* words, KitOptionHook hook,
                             KitOptions* options, char* message, size_t message_size) {
    for (int i = 0; i < count; ++i) {
        const char* word = words[i];
        if (!is_option_word(word)) {
            continue; // words that are no option are ignored
        }
        const OptionRow* option = find_option(word + 1);
        if (!option) {
            if (!hook || hook(word) == 0) {
                note_unknown(options, word);
            }
            continue;
        }
        const OptionRow& row = *option;
        if (row.given) {
            options->*row.given = true;
        }
        switch (row.kind) {
        case VALUE_HELP:
            return KIT_PARSE_HELP;
        case VALUE_SWITCH:
            if (row.flag) {
                options->*row.flag = true;
            }
            continue;
        case VALUE_GRAPHICS:
            i += take_graphics(row, count, words, i, options);
            continue;
        case VALUE_WORDS: {
            std::string text;
            while (i + 1 < count && !is_option_word(words[i + 1])) {
                text += text.empty() ? "" : " ";
                text += words[++i];
            }
            if (text.empty()) {
                std::snprintf(message, message_size, "option %s needs a value", word);
                return KIT_PARSE_BAD;
            }
            std::snprintf(options->*row.words, KIT_FIELD_SIZE, "%s", text.c_str());
            continue;
        }
        default:
            break;
        }
        if (i + 1 >= count) {
            std::snprintf(message, message_size, "option %s needs a value", word);
            return KIT_PARSE_BAD;
        }
        const char* value = words[++i];
        if (row.kind == VALUE_PATH) {
            std::snprintf(options->*row.path, KIT_PATH_SIZE, "%s", value);
            continue;
        }
        long n = 0;
        if (!read_value(row.kind, value, &n)) {
            std::snprintf(message, message_size, "option %s needs %s, not \"%s\"", word,
                          value_wanted(row.kind), value);
            return KIT_PARSE_BAD;
        }
        options->*row.number = n;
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

namespace {

void help_line(std::string* text, const std::string& names, const char* meaning) {
    char line[256];
    std::snprintf(line, sizeof line, "  %-*s %s\n", HELP_NAMES_WIDTH, names.c_str(), meaning);
    *text += line;
}

// "-C, -CONFIG <file>": every name with its mark, then the value.
std::string help_names(const OptionRow& row) {
    std::string names;
    for_each_name(row.names, [&](const char* p, size_t n) {
        names += names.empty() ? "-" : ", -";
        names.append(p, n);
    });
    if (*row.value) {
        names += ' ';
        names += row.value;
    }
    return names;
}

} // namespace

void options_help_text(const char* program_name, const KitDoorOption* door_options, char* buffer,
                       size_t buffer_size) {
    std::string text = std::string(program_name) + " Command Line Options\n";
    for (const KitDoorOption* door = door_options; door && door->words; ++door) {
        help_line(&text, door->words, door->meaning ? door->meaning : "");
    }
    std::string compatible;
    for (const OptionRow& row : OPTIONS) {
        if (!row.does_nothing) {
            help_line(&text, help_names(row), row.meaning);
            continue;
        }
        for_each_name(row.names, [&](const char* p, size_t n) {
            compatible += " -";
            compatible.append(p, n);
        });
    }
    text += "Accepted for compatibility, with no effect:" + compatible + "\n";
    std::snprintf(buffer, buffer_size, "%s", text.c_str());
}

const KitOptions& options_current() {
    return current_options;
}

const char* kit_config_path() {
    return current_options.config_file[0] ? current_options.config_file : nullptr;
}

const char* kit_log_path() {
    return current_options.log_file[0] ? current_options.log_file : nullptr;
}

namespace {

// Ends the process on help or a bad option; else keeps the options, warns
// of words nobody took and opens the log asked for.
void parse_finish(KitParseResult result, const KitOptions& options, const char* message) {
    if (result == KIT_PARSE_HELP) {
        static char help[HELP_SIZE];
        options_help_text(settings_program_name(), kit_settings().door_options, help, sizeof help);
        char caption[HELP_CAPTION_SIZE];
        std::snprintf(caption, sizeof caption, "%s Command Line Options", settings_program_name());
        tell_sysop(caption, help, false);
        std::exit(KIT_EXIT_USAGE);
    }
    if (result == KIT_PARSE_BAD) {
        tell_sysop(settings_program_name(), message, true);
        std::exit(KIT_EXIT_USAGE);
    }
    current_options = options;
    if (options.unknown_words[0]) {
        char warning[KIT_MESSAGE_SIZE + 64];
        options_unknown_warning(options, warning, sizeof warning);
        tell_sysop_warning(settings_program_name(), warning);
    }
    log_set_node(options.node); // the log's lines name the node from the first one
    if (options.log_file[0]) {
        kit_log_open(options.log_file);
    }
}

} // namespace

void options_unknown_warning(const KitOptions& options, char* buffer, size_t size) {
    char words[KIT_MESSAGE_SIZE];
    tell_printable(options.unknown_words, words, sizeof words);
    std::snprintf(buffer, size, "unknown option%s ignored: %s (-? lists the options)",
                  std::strchr(words, ' ') ? "s" : "", words);
}

void kit_parse_command_line(const char* command_line) {
    KitOptions options;
    char message[KIT_MESSAGE_SIZE] = "";
    KitParseResult result = options_parse_text(command_line, kit_settings().option_hook, &options,
                                               message, sizeof message);
    parse_finish(result, options, message);
}

void kit_parse_arguments(int argc, char** argv) {
    KitOptions options;
    char message[KIT_MESSAGE_SIZE] = "";
    KitParseResult result =
        options_parse(argc > 1 ? argc - 1 : 0, argc > 1 ? argv + 1 : nullptr,
                      kit_settings().option_hook, &options, message, sizeof message);
    parse_finish(result, options, message);
}
