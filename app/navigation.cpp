// Archive navigation: years -> packs -> files, each level one list menu.
// Every level keeps its own copies of the names it shows, so a listing that
// the cache drops later never leaves a list pointing at freed names.
#include "app/door.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/archive_wait.h"
#include "app/door_log.h"
#include "app/file_actions.h"
#include "app/text.h"
#include "ftp/control.h"
#include "ftp/listing.h"
#include "kit/kit.h"
#include "term/keys.h"
#include "term/menu.h"
#include "term/messages.h"
#include "term/output.h"
#include "term/screen.h"

namespace {

constexpr int YEAR_PATH_SIZE = 300;    // "/pack/%s"
constexpr int YEAR_LINE_SIZE = 320;    // "/pack/%s/"
constexpr int TITLE_SIZE = 120;        // list titles
constexpr int PACK_PATH_SIZE = 400;    // "/pack/%s/%s/raw/", also the file list's path line
constexpr long LATEST_YEAR = 2100;     // the year list opens on the latest year not after it
constexpr int TITLE_COLUMNS = 78;      // a title from column 2 to 79
constexpr int MESSAGE_NOTE_SIZE = 120; // the incomplete-list note

// A level's own copy of listing entries: the entries' names point into
// `names`, which is filled before any pointer is taken.
struct OwnedEntries {
    std::vector<std::string> names;
    std::vector<ListingEntry> entries;
    std::vector<const ListingEntry*> pointers; // row context of the file list
    std::vector<const char*> items;            // names in menu order
    Listing listing{};                         // all entries, for the pack information
};

template <typename Keep> void copy_entries(const Listing& from, Keep keep, OwnedEntries* to) {
    to->names.clear();
    to->entries.clear();
    for (int i = 0; i < from.count; ++i) {
        if (keep(from.entries[i])) {
            to->names.emplace_back(from.entries[i].name);
            to->entries.push_back(from.entries[i]);
        }
    }
    to->pointers.clear();
    to->items.clear();
    for (size_t i = 0; i < to->entries.size(); ++i) {
        to->entries[i].name = &to->names[i][0];
        to->pointers.push_back(&to->entries[i]);
        to->items.push_back(to->names[i].c_str());
    }
    std::snprintf(to->listing.path, sizeof to->listing.path, "%s", from.path);
    to->listing.incomplete = from.incomplete;
    to->listing.entries = to->entries.empty() ? nullptr : to->entries.data();
    to->listing.count = static_cast<int>(to->entries.size());
}

// What the file list's row callbacks need: the entries in menu order and
// the month names of the caller's language.
struct FileRows {
    const ListingEntry* const* entries;
    const char* months[LISTING_MONTHS]; // point into month_words
    std::vector<std::string> month_words;
    bool have_months = false; // the catalogue gave all twelve
};

void take_month_names(FileRows* rows) {
    std::string text = message_text(MSG_MONTHS);
    size_t at = 0;
    while (at < text.size() && rows->month_words.size() < LISTING_MONTHS) {
        size_t end = text.find(' ', at);
        end = end == std::string::npos ? text.size() : end;
        if (end > at) {
            rows->month_words.push_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    rows->have_months = rows->month_words.size() == LISTING_MONTHS;
    for (size_t m = 0; rows->have_months && m < LISTING_MONTHS; ++m) {
        rows->months[m] = rows->month_words[m].c_str();
    }
}

const char* file_row_text(int index, void* context) {
    static char text[LISTING_ROW_TEXT_SIZE];
    const auto* rows = static_cast<const FileRows*>(context);
    listing_format_row(*rows->entries[index], rows->have_months ? rows->months : nullptr, text,
                       sizeof text);
    return text;
}

// Files the door will not show are drawn dimmed.
bool file_row_dim(int index, void* context) {
    const auto* rows = static_cast<const FileRows*>(context);
    return !file_can_be_shown(*rows->entries[index]);
}

bool is_year_entry(const ListingEntry& e) {
    return e.is_dir == 1 && e.name[0] >= '0' && e.name[0] <= '9';
}

bool is_pack_entry(const ListingEntry& e) {
    return e.is_dir == 1;
}

bool is_file_entry(const ListingEntry& e) {
    return e.is_dir == 0 && e.name[0] != '(';
}

bool keep_all(const ListingEntry&) {
    return true;
}

// The leading digits of a name as a number, saturating instead of wrapping.
long leading_number(const char* name) {
    long value = 0;
    for (const char* p = name; *p >= '0' && *p <= '9'; ++p) {
        value = value > (LONG_MAX - 9) / 10 ? LONG_MAX : value * 10 + (*p - '0');
    }
    return value;
}

// True when snprintf's result says the text was not cut: a cut path names
// another directory and is never listed (it gets the usual failure notice).
bool whole(int length, size_t size) {
    return length >= 0 && static_cast<size_t>(length) < size;
}

const Listing* load_listing(const char* path) {
    const Listing* listing = listing_lookup(path);
    return listing != nullptr ? listing : listing_fetch(path);
}

// A list's title, and after it the note that the archive sent more than
// could be read, cut from the title's end so that the note always shows.
std::string list_title(const char* title, const Listing& listing) {
    if (listing.incomplete == 0) {
        return title;
    }
    const char* note = message_text(MSG_LIST_INCOMPLETE);
    int room = TITLE_COLUMNS - static_cast<int>(std::strlen(note));
    char text[TITLE_SIZE + MESSAGE_NOTE_SIZE];
    std::snprintf(text, sizeof text, "%.*s%s", room > 0 ? room : 0, title, note);
    return text;
}

// Status lines stand where the list's counter is, on the caller's screen.
void goto_status_line() {
    term_goto(screen_layout(screen_rows()).status_row, 3);
}

void show_reading_line() {
    goto_status_line();
    term_print_pipe("|08");
    term_print_pipe(message_text(MSG_READING_LIST));
    term_flush();
}

void show_lost_on_status_line(const char* path) {
    kit_log("notice: connection lost: no listing of %s", path);
    goto_status_line();
    term_print_pipe("|12");
    term_print_pipe(message_text(MSG_CONNECTION_LOST));
    term_print_pipe(" |07[|15Enter|07]");
    key_read_fresh();
}

void show_unreachable() {
    kit_log("notice: the archive cannot be reached");
    term_write_str("\r\n\r\n");
    term_print_pipe("|12");
    term_print_pipe(message_text(MSG_UNREACHABLE));
    term_write_str("\r\n\r\n");
    term_print_pipe("|07[|15Enter|07]");
    key_read_fresh();
}

int initial_year_index(const OwnedEntries& years) {
    int index = static_cast<int>(years.items.size()) - 1;
    while (index > 0 && leading_number(years.items[static_cast<size_t>(index)]) > LATEST_YEAR) {
        --index;
    }
    return index;
}

// A list of names with the key help of the years and packs; the file list
// adds its callbacks and hot key.
MenuList name_list(const char* path, const char* title, const OwnedEntries& names,
                   char* last_find) {
    MenuList list{};
    list.path = path;
    list.title = title;
    list.items = names.items.data();
    list.count = static_cast<int>(names.items.size());
    list.footer = MSG_HELP_LIST;
    list.last_find = last_find;
    return list;
}

// The files of one pack, until the caller goes back to the packs.
void browse_pack(const char* year, const char* pack, char* last_find) {
    char listing_path[PACK_PATH_SIZE];
    int length = std::snprintf(listing_path, sizeof listing_path, "/pack/%s/%s/raw/", year, pack);
    // The pack is one segment of the web address, percent-encoded; the year is not part of it.
    std::string web_base = std::string("https://") + door_archive_host() + "/pack/" +
                           text_percent_encode(pack) + "/raw/";

    show_reading_line();
    bool fits = whole(length, sizeof listing_path);
    const Listing* listing = fits ? load_listing(listing_path) : nullptr;
    if (listing == nullptr) {
        if (!fits || !archive_cancelled()) {
            show_lost_on_status_line(listing_path);
        }
        return;
    }
    OwnedEntries all;
    copy_entries(*listing, keep_all, &all);
    OwnedEntries files;
    copy_entries(*listing, is_file_entry, &files);

    char title[TITLE_SIZE];
    std::snprintf(title, sizeof title, message_text(MSG_FILES_IN), text_safe_name(pack).c_str());
    std::string shown_title = list_title(title, all.listing);
    FileRows rows{files.pointers.data(), {}, {}, false};
    take_month_names(&rows);
    MenuList list = name_list(listing_path, shown_title.c_str(), files, last_find);
    list.footer = MSG_HELP_FILES;
    list.row_text = file_row_text;
    list.row_dim = file_row_dim;
    list.row_context = &rows;
    list.hot_keys = "I";
    int file_index = 0;
    for (;;) {
        int result = 0;
        file_index = list_menu_show(list, file_index, &result);
        if (result == 'I') {
            show_pack_info(all.listing, listing_path, web_base.c_str());
        } else if (result == 1) {
            file_index =
                open_file_in_list(files.entries.data(), static_cast<int>(files.entries.size()),
                                  file_index, listing_path, web_base.c_str());
        } else {
            return;
        }
    }
}

// The packs of one year, until the caller goes back to the years.
void browse_year(const char* year, char* last_find) {
    char year_path[YEAR_PATH_SIZE];
    int length = std::snprintf(year_path, sizeof year_path, "/pack/%s", year);
    show_reading_line();
    bool fits = whole(length, sizeof year_path);
    const Listing* listing = fits ? load_listing(year_path) : nullptr;
    if (listing == nullptr) {
        if (!fits || !archive_cancelled()) {
            show_lost_on_status_line(year_path);
        }
        return;
    }
    OwnedEntries packs;
    copy_entries(*listing, is_pack_entry, &packs);

    char path_line[YEAR_LINE_SIZE];
    std::snprintf(path_line, sizeof path_line, "/pack/%s/", year);
    char title[TITLE_SIZE];
    std::snprintf(title, sizeof title, message_text(MSG_PACKS_FROM), text_safe_name(year).c_str());
    std::string shown_title = list_title(title, packs.listing);
    const MenuList list = name_list(path_line, shown_title.c_str(), packs, last_find);
    int pack_index = 0;
    for (;;) {
        int result = 0;
        pack_index = list_menu_show(list, pack_index, &result);
        if (result != 1) {
            return;
        }
        browse_pack(year, packs.items[static_cast<size_t>(pack_index)], last_find);
    }
}

} // namespace

void browse_archive() {
    archive_wait_install();
    const Listing* top = ftp_connect() ? load_listing("/pack") : nullptr;
    if (top == nullptr) {
        // Esc while the door connects leaves it, as Esc on the years would.
        if (!archive_cancelled()) {
            show_unreachable();
        }
        ftp_disconnect();
        return;
    }
    OwnedEntries years;
    copy_entries(*top, is_year_entry, &years);
    std::string years_title = list_title(message_text(MSG_YEARS), years.listing);
    // One find text for the whole run: an empty find repeats it on any list.
    char last_find[LIST_FIND_SIZE] = "";
    const MenuList list = name_list("/pack/", years_title.c_str(), years, last_find);
    int year_index = initial_year_index(years);
    for (;;) {
        int result = 0;
        year_index = list_menu_show(list, year_index, &result);
        if (result != 1) {
            break;
        }
        browse_year(years.items[static_cast<size_t>(year_index)], last_find);
    }
    ftp_disconnect();
}
