// Leading-digit numbers, clamped. The sum is kept in 64 bits, so one more
// digit never overflows it even where long has 32.
#include "kit/number.h"

#include <cctype>
#include <cstdint>

bool kit_read_number(const char* text, long* value) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        return false;
    }
    int64_t n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        n = n * 10 + (*p - '0');
        if (n > KIT_NUMBER_LIMIT) {
            n = KIT_NUMBER_LIMIT;
        }
    }
    *value = static_cast<long>(negative ? -n : n);
    return true;
}

bool kit_read_com_name(const char* text, long* value) {
    const char* com = "COM";
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != com[i]) {
            return false;
        }
    }
    return std::isdigit(static_cast<unsigned char>(text[3])) && kit_read_number(text + 3, value);
}
