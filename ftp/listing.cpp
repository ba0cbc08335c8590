// Listing parser (Unix long-listing lines, cut up in place), the
// case-insensitive sort, the cache of the last 64 listings in fetch order,
// and the size and date text of a file row.
#include "ftp/listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ftp/control.h"
#include "ftp/transfer.h"

namespace {

constexpr int FIELDS = 8;              // mode, links, owner, group, size, month, day, time/year
constexpr int LIST_COMMAND_SIZE = 400; // "LIST path", cut to 399 characters
constexpr int ROW_TEXT_SIZE = 64;      // row text, cut to 63 characters
constexpr int SIZE_TEXT_SIZE = 32;     // "%ldb", "%.1fk" or "%.1fm" of an int32

struct ListingCache {
    Listing slots[LISTING_CACHE_SLOTS];
    int used = 0;
};

ListingCache cache;

bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}

// The fifth field's leading decimal number, as atol reads it but saturated
// to 32 bits: a 3 GB file stays big instead of wrapping.
int32_t parse_size(const char* field) {
    errno = 0;
    long long value = std::strtoll(field, nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// A-Z folded to a-z; other bytes, those above 127 too, compare as they are.
bool name_less(const ListingEntry& a, const ListingEntry& b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a.name);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b.name);
    for (;; ++p, ++q) {
        unsigned char x = fold(*p);
        unsigned char y = fold(*q);
        if (x != y || x == 0) {
            return x < y;
        }
    }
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
    std::snprintf(entry.date, sizeof entry.date, "%s %s %s", field[5], field[6], field[7]);
    entry.is_dir = line[0] == 'd' ? 1 : 0;
    return true;
}

} // namespace

bool listing_parse(char* text, Listing* out) {
    size_t line_feeds = 0;
    for (const char* p = text; (p = std::strchr(p, '\n')) != nullptr; ++p) {
        ++line_feeds;
    }
    auto* entries = static_cast<ListingEntry*>(std::calloc(line_feeds + 1, sizeof(ListingEntry)));
    if (entries == nullptr) {
        return false;
    }
    Listing parsed{};
    parsed.entries = entries;
    bool no_memory = false;
    char* p = text;
    while (*p != '\0' && !no_memory) {
        char* end = p;
        while (*end != '\0' && !is_line_end(*end)) {
            ++end;
        }
        char* next = end;
        while (is_line_end(*next)) {
            ++next;
        }
        *end = '\0';
        if (parse_line(p, end, entries[parsed.count], no_memory)) {
            ++parsed.count;
        }
        p = next;
    }
    if (no_memory) {
        listing_free(&parsed);
        return false;
    }
    std::sort(entries, entries + parsed.count, name_less);
    out->entries = parsed.entries;
    out->count = parsed.count;
    return true;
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

const Listing* listing_fetch(const char* path) {
    char command[LIST_COMMAND_SIZE];
    std::snprintf(command, sizeof command, "LIST %s", path);
    FileBuffer text = ftp_transfer(command);
    if (!text.bytes) {
        if (!ftp_connect()) {
            return nullptr;
        }
        text = ftp_transfer(command);
        if (!text.bytes) {
            return nullptr;
        }
    }
    // Parsed before a slot is chosen, so that running out of memory leaves
    // the cache as it was.
    Listing parsed{};
    if (!listing_parse(text.bytes.get(), &parsed)) {
        return nullptr;
    }
    if (cache.used == LISTING_CACHE_SLOTS) {
        listing_free(&cache.slots[0]);
        std::memmove(&cache.slots[0], &cache.slots[1], sizeof(Listing) * (LISTING_CACHE_SLOTS - 1));
    } else {
        ++cache.used;
    }
    Listing& slot = cache.slots[cache.used - 1];
    slot = Listing{};
    std::snprintf(slot.path, sizeof slot.path, "%s", path);
    slot.entries = parsed.entries;
    slot.count = parsed.count;
    return &slot;
}

const char* listing_row_text(int index, void* context) {
    static char text[ROW_TEXT_SIZE];
    const auto* const* rows = static_cast<const ListingEntry* const*>(context);
    const ListingEntry* entry = rows[index];
    char size[SIZE_TEXT_SIZE];
    if (entry->size < 1000) {
        std::snprintf(size, sizeof size, "%ldb", static_cast<long>(entry->size));
    } else if (entry->size < 1000000) {
        std::snprintf(size, sizeof size, "%.1fk", entry->size / 1000.0);
    } else {
        std::snprintf(size, sizeof size, "%.1fm", entry->size / 1000000.0);
    }
    std::snprintf(text, sizeof text, "%7s  %-12s", size, entry->date);
    return text;
}

void listing_cache_clear() {
    for (int i = 0; i < cache.used; ++i) {
        listing_free(&cache.slots[i]);
    }
    cache.used = 0;
}
