// Text helpers shared by the door's start-up, navigation and file actions.
#include "app/text.h"

#include <cctype>

bool text_equals_no_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

std::string text_printable(const char* text) {
    std::string shown(text);
    for (char& c : shown) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || u == 255) {
            c = '?';
        }
    }
    return shown;
}

std::string text_safe_name(const char* name) {
    std::string safe;
    for (char c : text_printable(name)) {
        safe += c;
        if (c == '|') {
            safe += '|';
        }
    }
    return safe;
}

std::string text_percent_encode(const char* segment) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char* p = segment; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 15];
        }
    }
    return encoded;
}
