// Listing parser (Unix long-listing lines, cut up in place), the
// case-insensitive sort, the cache of the last 64 listings in fetch order,
// and the size and date text of a file row.
#include "ftp/listing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ftp/control.h"
#include "ftp/transfer.h"
#include "ftp/wait.h"

namespace {

constexpr int FIELDS = 8;              // mode, links, owner, group, size, month, day, time/year
constexpr int LIST_COMMAND_SIZE = 400; // "LIST path", cut to 399 characters
constexpr int DATE_TEXT_SIZE = 48;     // a date with its month renamed
constexpr int MONTH_LENGTH = 3;        // "Jan": the listing's month abbreviations
constexpr int SIZE_TEXT_SIZE = 32;     // "%ldb", "%.1fk" or "%.1fm" of an int32

constexpr size_t NAME_OVERHEAD = 16; // the allocator's own bytes around each name copy

struct ListingCache {
    Listing slots[LISTING_CACHE_SLOTS];
    size_t slot_bytes[LISTING_CACHE_SLOTS]; // listing_bytes of each slot
    int used = 0;
    size_t bytes = 0; // of all slots
};

ListingCache cache;

// The month of a date text as 0..11 when it begins with an English
// abbreviation (any case) followed by a space or the end; else -1.
int listed_month(const char* date) {
    static const char* const ENGLISH[LISTING_MONTHS] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (date[0] == '\0' || date[1] == '\0' || date[2] == '\0' ||
        (date[3] != ' ' && date[3] != '\0')) {
        return -1;
    }
    for (int m = 0; m < LISTING_MONTHS; ++m) {
        bool same = true;
        for (int i = 0; i < MONTH_LENGTH && same; ++i) {
            same = (date[i] | 0x20) == ENGLISH[m][i];
        }
        if (same) {
            return m;
        }
    }
    return -1;
}

bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}

// The fifth field's leading decimal number, as atol reads it (white space
// and a sign first; no digits give 0) but saturated to 32 bits: a 3 GB file
// stays big instead of wrapping.
int32_t parse_size(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value <= INT32_MAX) {
            value = value * 10 + (*p - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// A-Z folded to a-z; other bytes, those above 127 too, compare as they are.
int compare_from(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        unsigned char x = fold(*p);
        unsigned char y = fold(*q);
        if (x != y || x == 0) {
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
}

constexpr int WORD_BYTES = 8;             // folded name bytes in one key word
constexpr int KEY_BYTES = 2 * WORD_BYTES; // folded name bytes held in a sort key

// The first sixteen folded bytes of a name in two words, first byte highest,
// NUL-padded: comparing keys compares those bytes without touching names.
struct SortKey {
    uint64_t high;
    uint64_t low;
    const ListingEntry* entry;
};

// Folds up to eight bytes of name into a word; returns how many were taken.
int fold_word(const char* name, uint64_t& word) {
    word = 0;
    int i = 0;
    for (; i < WORD_BYTES && name[i] != '\0'; ++i) {
        word = (word << 8) | fold(static_cast<unsigned char>(name[i]));
    }
    if (i > 0) {
        word <<= 8 * (WORD_BYTES - i);
    }
    return i;
}

void key_fill(SortKey& key, const char* name) {
    key.low = 0;
    if (fold_word(name, key.high) == WORD_BYTES) {
        fold_word(name + WORD_BYTES, key.low);
    }
}

bool key_less(const SortKey& a, const SortKey& b) {
    if (a.high != b.high) {
        return a.high < b.high;
    }
    if (a.low != b.low) {
        return a.low < b.low;
    }
    if ((a.low & 0xff) == 0) {
        return false; // equal names shorter than a key
    }
    return compare_from(a.entry->name + KEY_BYTES, b.entry->name + KEY_BYTES) < 0;
}

// Sorts by name without regard to case. keys (or nullptr when there was no
// memory for them) hold each entry's first bytes, taken while its name was still
// in the cache; comparisons then mostly stay inside the key array.
void sort_entries(ListingEntry* entries, SortKey* keys, int count) {
    auto* copy = keys == nullptr ? nullptr
                                 : static_cast<ListingEntry*>(std::malloc(
                                       sizeof(ListingEntry) * static_cast<size_t>(count)));
    if (copy == nullptr) {
        std::sort(entries, entries + count, [](const ListingEntry& a, const ListingEntry& b) {
            return compare_from(a.name, b.name) < 0;
        });
        return;
    }
    std::memcpy(copy, entries, sizeof(ListingEntry) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        keys[i].entry = &copy[i];
    }
    std::sort(keys, keys + count, key_less);
    for (int i = 0; i < count; ++i) {
        entries[i] = *keys[i].entry;
    }
    std::free(copy);
}

// "%s %s %s" of the three date fields, cut to what date holds.
void join_date(char (&date)[16], const char* month, const char* day, const char* time) {
    size_t n = 0;
    const char* parts[] = {month, day, time};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && n < sizeof date - 1) {
            date[n++] = ' ';
        }
        for (const char* p = parts[i]; *p != '\0' && n < sizeof date - 1; ++p) {
            date[n++] = *p;
        }
    }
    date[n] = '\0';
}

// Cuts one line into fields; fills entry and returns true when it has eight
// fields and a name other than "." and "..".
bool parse_line(char* line, char* end, ListingEntry& entry, bool& no_memory) {
    char* field[FIELDS];
    char* p = line;
    for (int i = 0; i < FIELDS; ++i) {
        while (p < end && *p == ' ') {
            ++p;
        }
        if (p == end) {
            return false;
        }
        field[i] = p;
        while (p < end && *p != ' ') {
            ++p;
        }
        if (p < end) {
            *p++ = '\0';
        }
    }
    while (p < end && *p == ' ') {
        ++p;
    }
    if (p == end) {
        return false;
    }
    if (std::strcmp(p, ".") == 0 || std::strcmp(p, "..") == 0) {
        return false;
    }
    size_t length = static_cast<size_t>(end - p);
    entry.name = static_cast<char*>(std::malloc(length + 1));
    if (entry.name == nullptr) {
        no_memory = true;
        return false;
    }
    std::memcpy(entry.name, p, length + 1);
    entry.size = parse_size(field[4]);
    join_date(entry.date, field[5], field[6], field[7]);
    entry.is_dir = line[0] == 'd' ? 1 : 0;
    return true;
}

} // namespace

bool listing_parse(char* text, size_t length, Listing* out) {
    char* const stop = text + length;
    // Lines end at CR as well as LF (a server may send bare CRs), so count
    // both: there are never more lines than line-end bytes plus one.
    size_t line_ends = 0;
    for (const char* p = text; p < stop; ++p) {
        line_ends += is_line_end(*p) ? 1 : 0;
    }
    auto* entries = static_cast<ListingEntry*>(std::calloc(line_ends + 1, sizeof(ListingEntry)));
    if (entries == nullptr) {
        return false;
    }
    auto* keys = static_cast<SortKey*>(std::malloc(sizeof(SortKey) * (line_ends + 1)));
    Listing parsed{};
    parsed.entries = entries;
    bool no_memory = false;
    char* p = text;
    while (p < stop && !no_memory) {
        char* end = p;
        bool has_nul = false;
        for (; end < stop && !is_line_end(*end); ++end) {
            has_nul = has_nul || *end == '\0';
        }
        char* next = end;
        while (next < stop && is_line_end(*next)) {
            ++next;
        }
        *end = '\0';
        // A NUL would cut the line's name short: such a line is no entry,
        // and the lines after it still are.
        if (!has_nul && parse_line(p, end, entries[parsed.count], no_memory)) {
            if (keys != nullptr) {
                key_fill(keys[parsed.count], entries[parsed.count].name);
            }
            ++parsed.count;
        }
        p = next;
    }
    if (no_memory) {
        std::free(keys);
        listing_free(&parsed);
        return false;
    }
    sort_entries(entries, keys, parsed.count);
    std::free(keys);
    // Lines that were no entries (headers, junk) keep no room in the cache.
    if (parsed.count == 0) {
        std::free(entries);
        entries = nullptr;
    } else if (static_cast<size_t>(parsed.count) < line_ends + 1) {
        auto* fitted = static_cast<ListingEntry*>(
            std::realloc(entries, sizeof(ListingEntry) * static_cast<size_t>(parsed.count)));
        if (fitted != nullptr) {
            entries = fitted;
        }
    }
    out->entries = entries;
    out->count = parsed.count;
    return true;
}

size_t listing_bytes(const Listing& listing) {
    size_t total = sizeof(ListingEntry) * static_cast<size_t>(listing.count);
    for (int i = 0; i < listing.count; ++i) {
        total += std::strlen(listing.entries[i].name) + 1 + NAME_OVERHEAD;
    }
    return total;
}

void listing_free(Listing* listing) {
    if (listing->entries != nullptr) {
        for (int i = 0; i < listing->count; ++i) {
            std::free(listing->entries[i].name);
        }
        std::free(listing->entries);
    }
    listing->entries = nullptr;
    listing->count = 0;
}

const Listing* listing_lookup(const char* path) {
    for (int i = 0; i < cache.used; ++i) {
        if (std::strcmp(cache.slots[i].path, path) == 0) {
            return &cache.slots[i];
        }
    }
    return nullptr;
}

namespace {

bool worth_retrying() {
    int kind = ftp_last_failure().kind;
    return kind != FTP_FAILURE_CANCELLED && kind != FTP_FAILURE_TOO_LONG;
}

void drop_oldest() {
    listing_free(&cache.slots[0]);
    cache.bytes -= cache.slot_bytes[0];
    std::memmove(&cache.slots[0], &cache.slots[1], sizeof(Listing) * (LISTING_CACHE_SLOTS - 1));
    std::memmove(&cache.slot_bytes[0], &cache.slot_bytes[1],
                 sizeof(size_t) * (LISTING_CACHE_SLOTS - 1));
    --cache.used;
}

// A listing cut at the transfer cap ends inside a line, maybe inside a
// name: that line is dropped. Returns the length of the whole lines.
size_t whole_lines_length(const char* text, size_t length) {
    while (length > 0 && !is_line_end(text[length - 1])) {
        --length;
    }
    return length;
}

} // namespace

const Listing* listing_fetch(const char* path) {
    char command[LIST_COMMAND_SIZE];
    int n = std::snprintf(command, sizeof command, "LIST %s", path);
    if (n < 0 || n >= LIST_COMMAND_SIZE) {
        // A cut path would list another directory: ask for nothing.
        ftp_fail(FTP_FAILURE_TOO_LONG, "LIST %.60s...: longer than %d characters, not sent", path,
                 LIST_COMMAND_SIZE - 1);
        ftp_fail_report();
        return nullptr;
    }
    FileBuffer text = ftp_transfer(command);
    if (!text.bytes) {
        if (!worth_retrying() || !ftp_connect()) {
            return nullptr;
        }
        text = ftp_transfer(command);
        if (!text.bytes) {
            return nullptr;
        }
    }
    bool cut = text.length > TRANSFER_CAP;
    size_t length = static_cast<size_t>(text.length);
    if (cut) {
        length = whole_lines_length(text.bytes.get(), length);
    }
    // Parsed before a slot is chosen, so that running out of memory leaves
    // the cache as it was.
    Listing parsed{};
    if (!listing_parse(text.bytes.get(), length, &parsed)) {
        return nullptr;
    }
    text.bytes.reset();
    size_t bytes = listing_bytes(parsed);
    // The oldest go first, by count and by memory; the newest always stays.
    while (cache.used == LISTING_CACHE_SLOTS ||
           (cache.used > 0 && cache.bytes + bytes > LISTING_CACHE_BYTES)) {
        drop_oldest();
    }
    Listing& slot = cache.slots[cache.used];
    cache.slot_bytes[cache.used] = bytes;
    ++cache.used;
    cache.bytes += bytes;
    slot = Listing{};
    std::snprintf(slot.path, sizeof slot.path, "%s", path);
    slot.entries = parsed.entries;
    slot.count = parsed.count;
    slot.incomplete = cut ? 1 : 0;
    return &slot;
}

void listing_format_row(const ListingEntry& entry, const char* const* months, char* out,
                        int out_size) {
    char size[SIZE_TEXT_SIZE];
    if (entry.size < 1000) {
        std::snprintf(size, sizeof size, "%ldb", static_cast<long>(entry.size));
    } else if (entry.size < 1000000) {
        std::snprintf(size, sizeof size, "%.1fk", entry.size / 1000.0);
    } else {
        std::snprintf(size, sizeof size, "%.1fm", entry.size / 1000000.0);
    }
    char date[DATE_TEXT_SIZE];
    int month = months != nullptr ? listed_month(entry.date) : -1;
    if (month >= 0) {
        std::snprintf(date, sizeof date, "%s%s", months[month], entry.date + MONTH_LENGTH);
    } else {
        std::snprintf(date, sizeof date, "%s", entry.date);
    }
    if (out_size <= 0) {
        return;
    }
    std::snprintf(out, static_cast<size_t>(out_size), "%7s  %-12s", size, date);
    // The date is the server's bytes: whatever draws this row, no control
    // byte of it reaches a terminal.
    for (char* p = out; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || c == 255) {
            *p = '?';
        }
    }
}

const char* listing_row_text(int index, void* context) {
    static char text[LISTING_ROW_TEXT_SIZE];
    const auto* const* rows = static_cast<const ListingEntry* const*>(context);
    listing_format_row(*rows[index], nullptr, text, sizeof text);
    return text;
}

void listing_cache_clear() {
    for (int i = 0; i < cache.used; ++i) {
        listing_free(&cache.slots[i]);
    }
    cache.used = 0;
    cache.bytes = 0;
}

size_t listing_cache_bytes() {
    return cache.bytes;
}

int listing_cache_count() {
    return cache.used;
}
