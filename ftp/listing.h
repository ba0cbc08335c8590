// Directory listings: LIST transfers parsed into sorted entries, and the
// cache of the last 64 listings. Relies on ftp_transfer and ftp_connect.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int LISTING_PATH_SIZE = 300; // path text, cut to 299 characters
constexpr int LISTING_CACHE_SLOTS = 64;
constexpr size_t LISTING_CACHE_BYTES = 16u << 20; // entries and names of all cached listings

struct ListingEntry {
    char* name;    // own heap copy, NUL-terminated
    int32_t size;  // listed size in bytes, saturated at INT32_MIN..INT32_MAX
    char date[16]; // "Mon DD HH:MM" or "Mon DD YYYY"
    int is_dir;    // 1 when the line's mode begins with 'd'
};

struct Listing {
    char path[LISTING_PATH_SIZE];
    ListingEntry* entries; // sorted by name without regard to case
    int count;
    int incomplete; // 1: the listing was cut at the transfer cap
};

// The cache's contract: a Listing, its entries and their names are valid
// until the next listing_fetch, which may drop the oldest listing and moves
// the others. Callers that keep names across fetches keep their own copies.
const Listing* listing_lookup(const char* path);
// Fetches path with LIST (one reconnect and retry after a failure, none
// after a cancel or a path too long for the command), parses and caches it,
// dropping the oldest listings while more than 64 or LISTING_CACHE_BYTES
// would be kept. A listing cut at the transfer cap loses its unfinished
// last line and is marked incomplete. nullptr when no listing was obtained
// (the reason in ftp_last_failure()); the cache is then unchanged.
const Listing* listing_fetch(const char* path);

constexpr int LISTING_ROW_TEXT_SIZE = 64; // a file row's text, cut to 63 characters
constexpr int LISTING_MONTHS = 12;        // month names handed to listing_format_row

// Right-hand text of a file row: size and date, control bytes shown as "?";
// context is an array of `const ListingEntry*` in menu order. Static
// buffer, valid until next call.
const char* listing_row_text(int index, void* context);
// The same text for one entry into out (out_size bytes, cut to fit), with the
// date's month shown as months[0..11] (January first) when the listing spells
// it as an English abbreviation, in any case. months null, or a month spelt
// otherwise, shows the date as listed. The listing knows no language: the
// door hands over the names.
void listing_format_row(const ListingEntry& entry, const char* const* months, char* out,
                        int out_size);

// Parses the length bytes of a listing text in place (it is cut up by NUL
// bytes; text[length] must be writable) into out->entries, sorted;
// out->path is left alone. Lines without eight fields and a name, lines
// holding a NUL byte, and "." and "..", are skipped. Returns false, with
// nothing allocated, when memory runs out. Free the result with listing_free.
bool listing_parse(char* text, size_t length, Listing* out);
// What a parsed listing costs the cache: its entries and name copies.
size_t listing_bytes(const Listing& listing);
// Frees the entries and names of a Listing made by listing_parse.
void listing_free(Listing* listing);
// Empties the cache. For tests only: the door never clears it.
void listing_cache_clear();
// The cache's listings and their listing_bytes in all (for tests and benchmarks).
int listing_cache_count();
size_t listing_cache_bytes();
