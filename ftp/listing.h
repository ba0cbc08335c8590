// Directory listings: LIST transfers parsed into sorted entries, and the
// cache of the last 64 listings.
#pragma once

#include <cstdint>

constexpr int LISTING_PATH_SIZE = 300; // path text, cut to 299 characters
constexpr int LISTING_CACHE_SLOTS = 64;

struct ListingEntry {
    char* name;     // own heap copy, NUL-terminated
    int32_t size;   // listed size in bytes, saturated at INT32_MAX
    char date[16];  // "Mon DD HH:MM" or "Mon DD YYYY"
    int is_dir;     // 1 when the line's mode begins with 'd'
};

struct Listing {
    char path[LISTING_PATH_SIZE];
    ListingEntry* entries; // sorted by name without regard to case
    int count;
};

// A Listing is valid until the next listing_fetch, which may drop the oldest
// one. Callers that keep names across fetches keep their own copies.
const Listing* listing_lookup(const char* path);
const Listing* listing_fetch(const char* path);

// Right-hand text of a file row: size and date; context is an array of
// `const ListingEntry*` in menu order. Static buffer, valid until next call.
const char* listing_row_text(int index, void* context);
