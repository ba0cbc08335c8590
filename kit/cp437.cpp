// The standard CP437 to Unicode table for the upper half, and the output
// encoder built on it. Relies on nothing but the table.
#include "kit/cp437.h"

namespace {

constexpr uint8_t TELNET_IAC = 0xFF; // telnet's command byte; doubled in data

// Code points of CP437 bytes 0x80-0xFF.
constexpr uint16_t UPPER_HALF[] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

static_assert(sizeof UPPER_HALF / sizeof UPPER_HALF[0] == 128, "one code point per byte 0x80-0xFF");

} // namespace

uint16_t cp437_code_point(uint8_t c) {
    return c < 0x80 ? c : UPPER_HALF[c - 0x80];
}

int cp437_to_utf8(uint8_t c, uint8_t* out) {
    uint16_t cp = cp437_code_point(c);
    if (cp < 0x80) {
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 3;
}

size_t cp437_encode(const uint8_t* in, size_t count, bool utf8, bool telnet, uint8_t* out,
                    size_t out_size, size_t* used) {
    size_t written = 0;
    size_t i = 0;
    for (; i < count; ++i) {
        uint8_t piece[CP437_UTF8_MAX];
        int n = 1;
        piece[0] = in[i];
        if (utf8) {
            n = cp437_to_utf8(in[i], piece);
        } else if (telnet && in[i] == TELNET_IAC) {
            piece[1] = TELNET_IAC;
            n = 2;
        }
        if (written + static_cast<size_t>(n) > out_size) {
            break;
        }
        for (int k = 0; k < n; ++k) {
            out[written++] = piece[k];
        }
    }
    if (used) {
        *used = i;
    }
    return written;
}
