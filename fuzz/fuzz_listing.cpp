// Fuzz target for the LIST parser: any text becomes entries that are sorted
// without regard to case, hold no "." or "..", and whose row text stays
// within its buffer; listing_free releases all of it (LeakSanitizer).
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

#include "ftp/listing.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > FUZZ_TEXT_MAX) {
        return 0;
    }
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    Listing listing{};
    if (!listing_parse(text.data(), size, &listing)) {
        return 0;
    }
    fuzz_check(listing.count >= 0);
    std::vector<const ListingEntry*> rows;
    for (int i = 0; i < listing.count; ++i) {
        const ListingEntry& e = listing.entries[i];
        fuzz_check(e.name != nullptr && e.name[0] != '\0');
        fuzz_check(std::strcmp(e.name, ".") != 0 && std::strcmp(e.name, "..") != 0);
        fuzz_check(std::strchr(e.name, '\n') == nullptr);
        fuzz_check(fuzz_terminated(e.date, sizeof e.date));
        fuzz_check(e.is_dir == 0 || e.is_dir == 1);
        if (i > 0) {
            fuzz_check(strcasecmp(listing.entries[i - 1].name, e.name) <= 0);
        }
        rows.push_back(&e);
    }
    for (int i = 0; i < listing.count; ++i) {
        const char* row = listing_row_text(i, rows.data());
        fuzz_check(row != nullptr && std::strlen(row) < 80);
    }
    listing_free(&listing);
    return 0;
}
