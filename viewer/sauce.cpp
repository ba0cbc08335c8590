// sauce_scan: finds the end of the art content before a SAUCE record, its
// comment block and the first Ctrl-Z. Reads the caller's bytes only.
#include "viewer/sauce.h"

#include <cstring>

namespace {

constexpr int32_t SAUCE_RECORD_SIZE = 128;    // the record at the very end
constexpr int32_t SAUCE_DATATYPE_OFFSET = 94; // 1: character art
constexpr int32_t SAUCE_TINFO1_OFFSET = 96;   // width, 16-bit little-endian
constexpr uint8_t SAUCE_DATATYPE_CHARACTER = 1;
constexpr int32_t COMMENT_ID_SIZE = 5;            // "COMNT"
constexpr int32_t COMMENT_SEARCH_SPAN = 255 * 64; // offsets tried for "COMNT"
constexpr uint8_t END_OF_FILE = 26;               // Ctrl-Z

} // namespace

int32_t sauce_scan(const uint8_t* data, int32_t length, int32_t* sauce_width, int32_t* ice) {
    *sauce_width = 0;
    if (ice) {
        *ice = 0;
    }
    if (data == nullptr || length <= 0) {
        return 0;
    }
    int32_t end = length;
    if (length >= SAUCE_RECORD_SIZE) {
        const uint8_t* record = data + (length - SAUCE_RECORD_SIZE);
        if (std::memcmp(record, "SAUCE00", 7) == 0) {
            if (record[SAUCE_DATATYPE_OFFSET] == SAUCE_DATATYPE_CHARACTER) {
                *sauce_width = record[SAUCE_TINFO1_OFFSET] | (record[SAUCE_TINFO1_OFFSET + 1] << 8);
            }
            end = length - SAUCE_RECORD_SIZE;
            if (end >= COMMENT_ID_SIZE) {
                // The highest match wins: an ID right before the record first.
                int32_t highest = end - COMMENT_ID_SIZE;
                int32_t lowest = highest - (COMMENT_SEARCH_SPAN - 1);
                if (lowest < 0) {
                    lowest = 0;
                }
                for (int32_t p = highest; p >= lowest; --p) {
                    if (std::memcmp(data + p, "COMNT", COMMENT_ID_SIZE) == 0) {
                        end = p;
                        break;
                    }
                }
            }
        }
    }
    const void* eof = std::memchr(data, END_OF_FILE, static_cast<size_t>(end));
    return eof == nullptr ? end : static_cast<int32_t>(static_cast<const uint8_t*>(eof) - data);
}

SauceCredits sauce_credits(const uint8_t*, int32_t) {
    return SauceCredits{};
}
