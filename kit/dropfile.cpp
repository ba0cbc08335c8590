// Drop-file parsing and search. The parsers trust no field: every number is
// read by its leading digits, every text is cut to its field, and a missing
// line reads as empty. Paths go through std::filesystem, so they are the
// system's own (drive letters, UNC names and backslashes on Windows).
#include "kit/dropfile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "kit/number.h"
#include "kit/tell.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Lines split at LF, each without its CR and trailing blanks.
Lines split_lines(const char* text, size_t length) {
    Lines lines;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || text[i] == '\n') {
            size_t end = i;
            while (end > start &&
                   (text[end - 1] == '\r' || text[end - 1] == ' ' || text[end - 1] == '\t')) {
                --end;
            }
            if (i < length || end > start) {
                lines.emplace_back(text + start, end - start);
            }
            start = i + 1;
        }
    }
    return lines;
}

// Line n (1-based), empty when missing; leading blanks dropped.
const char* line_at(const Lines& lines, size_t n) {
    if (n == 0 || n > lines.size()) {
        return "";
    }
    const char* p = lines[n - 1].c_str();
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

// A number by its leading digits (optional sign), clamped; KIT_UNSET when
// no digit leads.
long number_at(const Lines& lines, size_t n) {
    long value = 0;
    return kit_read_number(line_at(lines, n), &value) ? value : KIT_UNSET;
}

// Whether line n holds a number at all (KIT_UNSET is also the value -1).
bool has_number(const Lines& lines, size_t n) {
    const char* p = line_at(lines, n);
    if (*p == '+' || *p == '-') {
        ++p;
    }
    return std::isdigit(static_cast<unsigned char>(*p)) != 0;
}

// Time left: negative or over a day means the BBS gave no real limit (an
// expired caller would not have been let in).
int64_t sane_seconds(const Lines& lines, size_t n, int64_t unit) {
    if (!has_number(lines, n)) {
        return DROP_NO_LIMIT;
    }
    int64_t seconds = static_cast<int64_t>(number_at(lines, n)) * unit;
    if (seconds < 0 || seconds > DROP_TIME_ABSURD) {
        return DROP_NO_LIMIT;
    }
    return seconds;
}

void copy_field(char* field, const char* text) {
    std::snprintf(field, KIT_FIELD_SIZE, "%s", text);
}

// COM0 is a local (or BBS-driven stdio) session; COMn is serial port n - 1.
void set_com(DropInfo* info, long com) {
    if (com == 0) {
        info->comm_type = DROP_COMM_LOCAL;
        info->com_port = KIT_UNSET;
    } else {
        info->comm_type = DROP_COMM_SERIAL;
        info->com_port = com - 1;
    }
}

DropInfo blank_info(DropKind kind) {
    DropInfo info;
    info.kind = kind;
    return info;
}

// Line n for an error message: cut, with control bytes as "?".
std::string quoted_line(const Lines& lines, size_t n) {
    char text[KIT_FIELD_SIZE];
    tell_printable(line_at(lines, n), text, sizeof text);
    return text;
}

bool equals_no_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

bool is_dorinfo_name(const char* name) {
    size_t n = std::strlen(name);
    return n >= 11 && equals_no_case(std::string(name, 7).c_str(), "DORINFO") &&
           equals_no_case(name + n - 4, ".DEF");
}

// Opens `file` for reading only when it is a regular file. The open does not
// block (a FIFO with no writer would), and the check is made on what was
// opened. -1 with `why` filled otherwise.
int open_regular(const char* file, std::string* why) {
    int flags = O_RDONLY;
#ifdef _WIN32
    flags |= O_BINARY;
#else
    flags |= O_NONBLOCK | O_CLOEXEC;
#endif
    int fd = open(file, flags);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *why = "not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool drop_parse_door32(const char* text, size_t length, DropInfo* info, char* error,
                       size_t error_size) {
    Lines lines = split_lines(text, length);
    long comm = number_at(lines, 1);
    if (!has_number(lines, 1) || comm < DROP_COMM_LOCAL || comm > DROP_COMM_TELNET) {
        std::snprintf(error, error_size,
                      "DOOR32.SYS line 1 is no comm type (0 local, 1 serial, 2 telnet): \"%s\"",
                      quoted_line(lines, 1).c_str());
        return false;
    }
    *info = blank_info(DROP_DOOR32);
    info->comm_type = static_cast<int>(comm);
    info->handle = number_at(lines, 2);
    info->bps = number_at(lines, 3);
    copy_field(info->bbs_name, line_at(lines, 4));
    copy_field(info->user_name, line_at(lines, 6));
    copy_field(info->alias, line_at(lines, 7));
    info->security = number_at(lines, 8);
    info->seconds_left = sane_seconds(lines, 9, 60);
    if (has_number(lines, 10)) {
        info->graphics = number_at(lines, 10) >= 1 ? 1 : 0;
    }
    info->node = number_at(lines, 11);
    return true;
}

bool drop_parse_doorsys(const char* text, size_t length, DropInfo* info, char* error,
                        size_t error_size) {
    Lines lines = split_lines(text, length);
    long com = 0;
    if (!kit_read_com_name(line_at(lines, 1), &com)) {
        std::snprintf(error, error_size, "DOOR.SYS line 1 is no COM port (COM0: ...): \"%s\"",
                      quoted_line(lines, 1).c_str());
        return false;
    }
    *info = blank_info(DROP_DOORSYS);
    set_com(info, com);
    info->bps = number_at(lines, 2);
    info->node = number_at(lines, 4);
    copy_field(info->user_name, line_at(lines, 10));
    copy_field(info->location, line_at(lines, 11));
    info->security = number_at(lines, 15);
    info->seconds_left =
        has_number(lines, 18) ? sane_seconds(lines, 18, 1) : sane_seconds(lines, 19, 60);
    const char* graphics = line_at(lines, 20);
    if (equals_no_case(graphics, "GR")) {
        info->graphics = 1;
    } else if (equals_no_case(graphics, "NG")) {
        info->graphics = 0;
    }
    copy_field(info->alias, line_at(lines, 36));
    return true;
}

bool drop_parse_dorinfo(const char* text, size_t length, DropInfo* info, char* error,
                        size_t error_size) {
    Lines lines = split_lines(text, length);
    long com = 0;
    if (!kit_read_com_name(line_at(lines, 4), &com)) {
        std::snprintf(error, error_size, "DORINFO line 4 is no COM port (COM0 ...): \"%s\"",
                      quoted_line(lines, 4).c_str());
        return false;
    }
    *info = blank_info(DROP_DORINFO);
    set_com(info, com);
    copy_field(info->bbs_name, line_at(lines, 1));
    info->bps = number_at(lines, 5);
    std::string name = line_at(lines, 7);
    const char* last = line_at(lines, 8);
    if (*last) {
        name += name.empty() ? "" : " ";
        name += last;
    }
    copy_field(info->user_name, name.c_str());
    copy_field(info->location, line_at(lines, 9));
    if (has_number(lines, 10)) {
        info->graphics = number_at(lines, 10) != 0 ? 1 : 0;
    }
    info->security = number_at(lines, 11);
    info->seconds_left = sane_seconds(lines, 12, 60);
    return true;
}

bool drop_find(const char* path, long node, char* found, size_t found_size, char* error,
               size_t error_size) {
    std::error_code code;
    const fs::path where(path);
    fs::file_status status = fs::status(where, code);
    if (code || !fs::exists(status)) {
        std::snprintf(error, error_size, "drop file %s: %s", path,
                      code ? code.message().c_str() : "No such file or directory");
        return false;
    }
    if (!fs::is_directory(status)) {
        if (!fs::is_regular_file(status)) {
            std::snprintf(error, error_size, "drop file %s: not a regular file", path);
            return false;
        }
        std::snprintf(found, found_size, "%s", path);
        return true;
    }
    char node_name[32] = "";
    if (node != KIT_UNSET && node >= 0) {
        std::snprintf(node_name, sizeof node_name, "DORINFO%ld.DEF", node);
    }
    const char* wanted[] = {"DOOR32.SYS", "DOOR.SYS", node_name, "DORINFO1.DEF"};
    std::vector<fs::path> names;
    for (fs::directory_iterator it(where, code), end; !code && it != end; it.increment(code)) {
        names.push_back(it->path());
    }
    if (code) {
        std::snprintf(error, error_size, "drop-file directory %s: %s", path,
                      code.message().c_str());
        return false;
    }
    for (const char* name : wanted) {
        if (!*name) {
            continue;
        }
        for (const fs::path& candidate : names) {
            std::error_code ignored;
            if (equals_no_case(candidate.filename().string().c_str(), name) &&
                fs::is_regular_file(candidate, ignored)) {
                std::snprintf(found, found_size, "%s", candidate.string().c_str());
                return true;
            }
        }
    }
    std::snprintf(error, error_size,
                  "no drop file in %s (looked for DOOR32.SYS, DOOR.SYS, %s%s"
                  "DORINFO1.DEF, in any case)",
                  path, node_name, *node_name ? ", " : "");
    return false;
}

bool drop_kind_of(const char* file, DropKind* kind) {
    const std::string name = fs::path(file).filename().string();
    if (equals_no_case(name.c_str(), "DOOR32.SYS")) {
        *kind = DROP_DOOR32;
    } else if (equals_no_case(name.c_str(), "DOOR.SYS")) {
        *kind = DROP_DOORSYS;
    } else if (is_dorinfo_name(name.c_str())) {
        *kind = DROP_DORINFO;
    } else {
        return false;
    }
    return true;
}

bool drop_load(const char* file, DropInfo* info, char* error, size_t error_size) {
    DropKind kind = DROP_DOOR32;
    if (!drop_kind_of(file, &kind)) {
        std::snprintf(error, error_size,
                      "drop file %s: unknown kind (DOOR32.SYS, DOOR.SYS or DORINFOx.DEF)", file);
        return false;
    }
    std::string why;
    int fd = open_regular(file, &why);
    if (fd < 0) {
        std::snprintf(error, error_size, "drop file %s: %s", file, why.c_str());
        return false;
    }
    std::vector<char> text(DROP_FILE_MAX);
    size_t length = 0;
    bool failed = false;
    while (length < text.size()) {
        auto n = read(fd, text.data() + length, static_cast<unsigned>(text.size() - length));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        length += static_cast<size_t>(n);
    }
    close(fd);
    if (failed) {
        std::snprintf(error, error_size, "drop file %s: read error", file);
        return false;
    }
    char why_not[KIT_MESSAGE_SIZE] = "";
    bool ok = kind == DROP_DOOR32
                  ? drop_parse_door32(text.data(), length, info, why_not, sizeof why_not)
              : kind == DROP_DOORSYS
                  ? drop_parse_doorsys(text.data(), length, info, why_not, sizeof why_not)
                  : drop_parse_dorinfo(text.data(), length, info, why_not, sizeof why_not);
    if (!ok) {
        std::snprintf(error, error_size, "drop file %s: %s", file, why_not);
    }
    return ok;
}
