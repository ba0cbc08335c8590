// sauce_scan: finds the end of the art content before a SAUCE record, its
// comment block and the first Ctrl-Z; sauce_credits: who made the art.
// Reads the caller's bytes only.
#include "viewer/sauce.h"

#include <cstring>

namespace {

constexpr int32_t SAUCE_RECORD_SIZE = 128;    // the record at the very end
constexpr int32_t SAUCE_DATATYPE_OFFSET = 94; // 1: character art
constexpr int32_t SAUCE_TINFO1_OFFSET = 96;   // width, 16-bit little-endian
constexpr int32_t SAUCE_TFLAGS_OFFSET = 105;  // bit 0 for character art: iCE colours
constexpr uint8_t SAUCE_FLAG_ICE = 1;
constexpr int32_t SAUCE_TITLE_OFFSET = 7;
constexpr int32_t SAUCE_AUTHOR_OFFSET = 42;
constexpr int32_t SAUCE_GROUP_OFFSET = 62;
constexpr int32_t SAUCE_DATE_OFFSET = 82; // CCYYMMDD
constexpr int32_t SAUCE_DATE_DIGITS = 8;
constexpr uint8_t SAUCE_DATATYPE_CHARACTER = 1;
constexpr int32_t COMMENT_ID_SIZE = 5;            // "COMNT"
constexpr int32_t COMMENT_SEARCH_SPAN = 255 * 64; // offsets tried for "COMNT"
constexpr uint8_t END_OF_FILE = 26;               // Ctrl-Z

// The record at the end of data, or null.
const uint8_t* find_record(const uint8_t* data, int32_t length) {
    if (data == nullptr || length < SAUCE_RECORD_SIZE) {
        return nullptr;
    }
    const uint8_t* record = data + (length - SAUCE_RECORD_SIZE);
    return std::memcmp(record, "SAUCE00", 7) == 0 ? record : nullptr;
}

// A text field into out (size bytes with room for the NUL): trailing
// spaces and NULs cut, bytes a terminal would act on shown as "?".
void copy_field(const uint8_t* field, int32_t field_size, char* out) {
    int32_t n = field_size;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == 0)) {
        --n;
    }
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t b = field[i];
        out[i] = b < 32 || b == 127 || b == 255 ? '?' : static_cast<char>(b);
    }
    out[n] = '\0';
}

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
    if (const uint8_t* record = find_record(data, length)) {
        if (record[SAUCE_DATATYPE_OFFSET] == SAUCE_DATATYPE_CHARACTER) {
            *sauce_width = record[SAUCE_TINFO1_OFFSET] | (record[SAUCE_TINFO1_OFFSET + 1] << 8);
            if (ice) {
                *ice = (record[SAUCE_TFLAGS_OFFSET] & SAUCE_FLAG_ICE) != 0 ? 1 : 0;
            }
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
    const void* eof = std::memchr(data, END_OF_FILE, static_cast<size_t>(end));
    return eof == nullptr ? end : static_cast<int32_t>(static_cast<const uint8_t*>(eof) - data);
}

SauceCredits sauce_credits(const uint8_t* data, int32_t length) {
    SauceCredits credits;
    const uint8_t* record = find_record(data, length);
    if (record == nullptr) {
        return credits;
    }
    copy_field(record + SAUCE_TITLE_OFFSET, SAUCE_TITLE_SIZE - 1, credits.title);
    copy_field(record + SAUCE_AUTHOR_OFFSET, SAUCE_AUTHOR_SIZE - 1, credits.author);
    copy_field(record + SAUCE_GROUP_OFFSET, SAUCE_GROUP_SIZE - 1, credits.group);
    const uint8_t* date = record + SAUCE_DATE_OFFSET;
    for (int32_t i = 0; i < SAUCE_DATE_DIGITS; ++i) {
        if (date[i] < '0' || date[i] > '9') {
            return credits; // no date, or not one we can read
        }
    }
    // CCYYMMDD as CCYY-MM-DD.
    char* out = credits.date;
    std::memcpy(out, date, 4);
    out[4] = '-';
    std::memcpy(out + 5, date + 4, 2);
    out[7] = '-';
    std::memcpy(out + 8, date + 6, 2);
    out[10] = '\0';
    return credits;
}
