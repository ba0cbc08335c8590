// Archive navigation: years -> packs -> files, each level one list menu.
// Every level keeps its own copies of the names it shows, so a listing that
// the cache drops later never leaves a list pointing at freed names.
#include "app/door.h"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "app/file_actions.h"
#include "app/text.h"
#include "ftp/control.h"
#include "ftp/listing.h"
#include "term/keys.h"
#include "term/menu.h"
#include "term/messages.h"
#include "term/output.h"

namespace {

constexpr int YEAR_PATH_SIZE = 300; // "/pack/%s"
constexpr int YEAR_LINE_SIZE = 320; // "/pack/%s/"
constexpr int TITLE_SIZE = 120;     // list titles
constexpr int PACK_PATH_SIZE = 400; // "/pack/%s/%s/raw/", also the file list's path line
constexpr long LATEST_YEAR = 2100;  // the year list opens on the latest year not after it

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
    to->listing.entries = to->entries.empty() ? nullptr : to->entries.data();
    to->listing.count = static_cast<int>(to->entries.size());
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

const Listing* load_listing(const char* path) {
    const Listing* listing = listing_lookup(path);
    return listing != nullptr ? listing : listing_fetch(path);
}

void show_reading_line() {
    term_goto(22, 3);
    term_print_pipe("|08");
    term_print_pipe(message_text(MSG_READING_LIST));
    term_flush();
}

void show_lost_on_status_line() {
    term_goto(22, 3);
    term_print_pipe("|12");
    term_print_pipe(message_text(MSG_CONNECTION_LOST));
    term_print_pipe(" |07[|15Enter|07]");
    key_read_fresh();
}

void show_unreachable() {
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

// The files of one pack, until the caller goes back to the packs.
void browse_pack(const char* year, const char* pack) {
    char listing_path[PACK_PATH_SIZE];
    std::snprintf(listing_path, sizeof listing_path, "/pack/%s/%s/raw/", year, pack);
    // The pack is one segment of the web address, percent-encoded; the year is not part of it.
    std::string web_base = std::string("https://") + door_archive_host() + "/pack/" +
                           text_percent_encode(pack) + "/raw/";

    show_reading_line();
    const Listing* listing = load_listing(listing_path);
    if (listing == nullptr) {
        show_lost_on_status_line();
        return;
    }
    OwnedEntries all;
    copy_entries(*listing, keep_all, &all);
    OwnedEntries files;
    copy_entries(*listing, is_file_entry, &files);

    char title[TITLE_SIZE];
    std::snprintf(title, sizeof title, message_text(MSG_FILES_IN), text_safe_name(pack).c_str());
    int file_index = 0;
    for (;;) {
        int result = 0;
        file_index = list_menu(listing_path, title, files.items.data(),
                               static_cast<int>(files.items.size()), file_index, MSG_HELP_FILES,
                               listing_row_text, files.pointers.data(), "I", &result);
        if (result == 'I') {
            show_pack_info(all.listing, listing_path, web_base.c_str());
        } else if (result == 1) {
            open_file(files.entries[static_cast<size_t>(file_index)], listing_path,
                      web_base.c_str());
        } else {
            return;
        }
    }
}

// The packs of one year, until the caller goes back to the years.
void browse_year(const char* year) {
    char year_path[YEAR_PATH_SIZE];
    std::snprintf(year_path, sizeof year_path, "/pack/%s", year);
    show_reading_line();
    const Listing* listing = load_listing(year_path);
    if (listing == nullptr) {
        show_lost_on_status_line();
        return;
    }
    OwnedEntries packs;
    copy_entries(*listing, is_pack_entry, &packs);

    char path_line[YEAR_LINE_SIZE];
    std::snprintf(path_line, sizeof path_line, "/pack/%s/", year);
    char title[TITLE_SIZE];
    std::snprintf(title, sizeof title, message_text(MSG_PACKS_FROM), text_safe_name(year).c_str());
    int pack_index = 0;
    for (;;) {
        int result = 0;
        pack_index =
            list_menu(path_line, title, packs.items.data(), static_cast<int>(packs.items.size()),
                      pack_index, MSG_HELP_LIST, nullptr, nullptr, nullptr, &result);
        if (result != 1) {
            return;
        }
        browse_pack(year, packs.items[static_cast<size_t>(pack_index)]);
    }
}

} // namespace

void browse_archive() {
    if (!ftp_connect()) {
        show_unreachable();
        ftp_disconnect();
        return;
    }
    const Listing* top = load_listing("/pack");
    if (top == nullptr) {
        show_unreachable();
        ftp_disconnect();
        return;
    }
    OwnedEntries years;
    copy_entries(*top, is_year_entry, &years);
    int year_index = initial_year_index(years);
    for (;;) {
        int result = 0;
        year_index = list_menu("/pack/", message_text(MSG_YEARS), years.items.data(),
                               static_cast<int>(years.items.size()), year_index, MSG_HELP_LIST,
                               nullptr, nullptr, nullptr, &result);
        if (result != 1) {
            break;
        }
        browse_year(years.items[static_cast<size_t>(year_index)]);
    }
    ftp_disconnect();
}
