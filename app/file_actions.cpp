// Opening a file and showing a pack's information file. Downloads live in
// memory only and are freed before the caller is back at the file list.
#include "app/file_actions.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/archive_wait.h"
#include "app/door_log.h"
#include "app/text.h"
#include "ftp/control.h"
#include "ftp/transfer.h"
#include "kit/kit.h"
#include "term/keys.h"
#include "term/messages.h"
#include "term/output.h"
#include "term/screen.h"
#include "viewer/pager.h"
#include "viewer/sauce.h"

const char* const unshowable_extensions[] = {
    ".png", ".jpg", ".jpeg", ".gif", ".bmp", ".pcx", ".lbm", ".iff", ".tga", ".tif", ".exe",
    ".com", ".zip", ".arj",  ".rar", ".lzh", ".mod", ".s3m", ".xm",  ".it",  ".mp3", ".wav",
    ".mid", ".bin", ".xb",   ".adf", ".idf", ".tnd", ".rip", ".flc", ".fli", ".pdf",
};
const int unshowable_extension_count =
    static_cast<int>(sizeof unshowable_extensions / sizeof unshowable_extensions[0]);

namespace {

constexpr int FILE_TEXT_SIZE = 700; // path of a chosen file
constexpr int COMMAND_SIZE = 400;   // RETR commands
constexpr int LAST_COLUMN = 79;     // texts end here; the 80th column stays empty
constexpr int LINE_COLUMN = 3;      // the download line starts here

// The web address of a file of the pack: the base and the name as one
// percent-encoded segment (the FTP path keeps the name as listed).
std::string web_address(const char* web_base, const char* name) {
    return std::string(web_base) + text_percent_encode(name);
}

// A transfer, and after a failure one reconnect and one more try; none after
// the caller's Esc or a command that was not sent for its length.
FileBuffer transfer_with_retry(const char* command) {
    FileBuffer file = ftp_transfer(command);
    if (!file.bytes && !archive_cancelled() && !archive_too_long() && ftp_connect()) {
        file = ftp_transfer(command);
    }
    return file;
}

// True when snprintf's result says nothing was cut.
bool whole(int length, size_t size) {
    return length >= 0 && static_cast<size_t>(length) < size;
}

const uint8_t* as_bytes(const FileBuffer& file) {
    return reinterpret_cast<const uint8_t*>(file.bytes.get());
}

// The download line: the message's words with pipe codes, the name as
// outside text (its pipe codes are not read, unsafe bytes show as "?").
void print_download_line(const char* name) {
    term_goto(5, 3);
    term_print_pipe("|07");
    const char* format = message_text(MSG_DOWNLOADING);
    const char* placeholder = std::strstr(format, "%s");
    if (placeholder == nullptr) {
        term_print_pipe(format);
        return;
    }
    char before[128];
    std::snprintf(before, sizeof before, "%.*s", static_cast<int>(placeholder - format), format);
    term_print_pipe(before);
    // The name gives way so that the line ends within the row.
    int room = LAST_COLUMN + 1 - LINE_COLUMN - static_cast<int>(std::strlen(before)) -
               static_cast<int>(std::strlen(placeholder + 2));
    term_write_text_cut(name, room);
    term_print_pipe(placeholder + 2);
}

} // namespace

bool has_unshowable_extension(const char* name) {
    size_t n = std::strlen(name);
    for (int i = 0; i < unshowable_extension_count; ++i) {
        const char* ending = unshowable_extensions[i];
        size_t m = std::strlen(ending);
        if (n < m) {
            continue;
        }
        bool same = true;
        for (size_t k = 0; k < m && same; ++k) {
            same = std::tolower(static_cast<unsigned char>(name[n - m + k])) == ending[k];
        }
        if (same) {
            return true;
        }
    }
    return false;
}

bool file_can_be_shown(const ListingEntry& entry) {
    return !has_unshowable_extension(entry.name) && entry.size <= VIEW_SIZE_LIMIT;
}

bool is_binary_content(const uint8_t* bytes, int32_t content_length) {
    if (content_length <= 0) {
        return false;
    }
    int32_t window = content_length < CONTENT_TEST_WINDOW ? content_length : CONTENT_TEST_WINDOW;
    bool has_nul = false;
    for (int32_t i = 0; i < window; ++i) {
        if (bytes[i] == 0) {
            has_nul = true;
        } else if (bytes[i] == 0x1B && i + 1 < window && bytes[i + 1] == '[') {
            return false;
        }
    }
    return has_nul;
}

void show_pack_info(const Listing& pack, const char* listing_path, const char* web_base) {
    const ListingEntry* info = nullptr;
    for (int i = 0; i < pack.count && info == nullptr; ++i) {
        const char* name = pack.entries[i].name;
        if (text_equals_no_case(name, "file_id.diz") || text_equals_no_case(name, "file_id.ans") ||
            text_equals_no_case(name, "file_id.asc")) {
            info = &pack.entries[i];
        }
    }
    if (info == nullptr) {
        kit_log("notice: no information file in %s", listing_path);
        term_goto(screen_layout(screen_rows()).status_row, 3);
        term_print_pipe("|12");
        term_print_pipe(message_text(MSG_NO_DIZ));
        term_print_pipe(" |07[|15Enter|07]");
        key_read_fresh();
        return;
    }
    char command[COMMAND_SIZE];
    int length = std::snprintf(command, sizeof command, "RETR %s%s", listing_path, info->name);
    std::string address = web_address(web_base, info->name);

    if (!whole(length, sizeof command)) {
        screen_frame(listing_path, MSG_HELP_FILES);
        screen_notice(address.c_str(), 0);
        return;
    }
    door_log_file_opening();
    FileBuffer file = transfer_with_retry(command);
    if (!file.bytes && archive_cancelled()) {
        return;
    }
    if (!file.bytes && archive_too_long()) {
        screen_frame(listing_path, MSG_HELP_FILES);
        screen_notice(address.c_str(), 0);
        return;
    }
    if (!file.bytes) {
        kit_log("notice: connection lost: %s%s not fetched", listing_path, info->name);
        term_set_color(7, 0);
        term_write_str("\x1b[2J\x1b[1;1H");
        term_print_pipe("|12");
        term_print_pipe(message_text(MSG_CONNECTION_LOST));
        term_write_str("\r\n");
        key_read_fresh();
        return;
    }
    char path[FILE_TEXT_SIZE];
    std::snprintf(path, sizeof path, "%s%s", listing_path, info->name);
    door_log_file_showing(path, file.length);
    art_view(as_bytes(file), file.length, address.c_str());
}

int viewable_neighbour(const ListingEntry* entries, int count, int index, int step) {
    for (int i = index + step; i >= 0 && i < count; i += step) {
        if (!has_unshowable_extension(entries[i].name) && entries[i].size <= VIEW_SIZE_LIMIT) {
            return i;
        }
    }
    return -1;
}

namespace {

// open_file for one file, with the neighbours N and P may go to; says how
// the caller left (VIEW_LEAVE after every notice).
ViewExit open_one(const ListingEntry& entry, const char* listing_path, const char* web_base,
                  ViewNeighbours neighbours) {
    char path[FILE_TEXT_SIZE];
    int path_length = std::snprintf(path, sizeof path, "%s%s", listing_path, entry.name);
    std::string address = web_address(web_base, entry.name);
    bool too_big = entry.size > VIEW_SIZE_LIMIT;
    door_log_file_opening();

    screen_frame(path, MSG_HELP_FILES);
    print_download_line(entry.name);

    if (has_unshowable_extension(entry.name)) {
        kit_log("notice: %s: %s", too_big ? "too big" : "cannot show", path);
        screen_notice(address.c_str(), too_big ? 1 : 0);
        return VIEW_LEAVE;
    }
    if (too_big) {
        kit_log("notice: too big: %s, %ld bytes listed", path, static_cast<long>(entry.size));
        screen_notice(address.c_str(), 1);
        return VIEW_LEAVE;
    }

    char command[COMMAND_SIZE];
    int length = std::snprintf(command, sizeof command, "RETR %s", path);
    // A cut path would fetch another file: one that does not fit is not
    // requested at all.
    if (!whole(path_length, sizeof path) || !whole(length, sizeof command)) {
        screen_notice(address.c_str(), 0);
        return VIEW_LEAVE;
    }
    term_flush();
    FileBuffer file = transfer_with_retry(command);
    if (!file.bytes && archive_cancelled()) {
        return VIEW_LEAVE; // the caller's Esc: straight back to the list
    }
    if (!file.bytes && archive_too_long()) {
        screen_notice(address.c_str(), 0);
        return VIEW_LEAVE;
    }
    if (!file.bytes) {
        kit_log("notice: connection lost: %s not fetched", path);
        term_goto(7, 3);
        term_print_pipe("|12");
        term_print_pipe(message_text(MSG_CONNECTION_LOST));
        term_goto(9, 3);
        term_print_pipe("|07[|15Enter|07]");
        key_read_fresh();
        return VIEW_LEAVE;
    }

    int32_t sauce_width = 0;
    int32_t content_length = sauce_scan(as_bytes(file), file.length, &sauce_width);
    if (is_binary_content(as_bytes(file), content_length)) {
        file.bytes.reset();
        kit_log("notice: cannot show: %s, binary content", path);
        screen_notice(address.c_str(), 0);
        return VIEW_LEAVE;
    }
    door_log_file_showing(path, file.length);
    return art_view(as_bytes(file), file.length, address.c_str(), neighbours);
}

} // namespace

void open_file(const ListingEntry& entry, const char* listing_path, const char* web_base) {
    open_one(entry, listing_path, web_base, ViewNeighbours{});
}

int open_file_in_list(const ListingEntry* entries, int count, int index, const char* listing_path,
                      const char* web_base) {
    for (;;) {
        const int next = viewable_neighbour(entries, count, index, 1);
        const int previous = viewable_neighbour(entries, count, index, -1);
        ViewExit how = open_one(entries[index], listing_path, web_base,
                                ViewNeighbours{next >= 0, previous >= 0});
        if (how == VIEW_NEXT && next >= 0) {
            index = next;
        } else if (how == VIEW_PREVIOUS && previous >= 0) {
            index = previous;
        } else {
            return index;
        }
    }
}
