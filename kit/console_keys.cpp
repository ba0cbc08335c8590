// Console key events to terminal bytes. The sequences are the xterm ones the
// key table lists; the virtual key codes are the fixed Win32 numbers.
#include "kit/console_keys.h"

#include <cstring>

namespace {

struct ConsoleKey {
    int virtual_key;
    const char* bytes;
};

constexpr ConsoleKey CONSOLE_KEYS[] = {
    {0x21, "\x1b[5~"},  // VK_PRIOR (PgUp)
    {0x22, "\x1b[6~"},  // VK_NEXT (PgDn)
    {0x23, "\x1b[F"},   // VK_END
    {0x24, "\x1b[H"},   // VK_HOME
    {0x25, "\x1b[D"},   // VK_LEFT
    {0x26, "\x1b[A"},   // VK_UP
    {0x27, "\x1b[C"},   // VK_RIGHT
    {0x28, "\x1b[B"},   // VK_DOWN
    {0x2D, "\x1b[2~"},  // VK_INSERT
    {0x2E, "\x1b[3~"},  // VK_DELETE
    {0x70, "\x1bOP"},   // VK_F1
    {0x71, "\x1bOQ"},   // VK_F2
    {0x72, "\x1bOR"},   // VK_F3
    {0x73, "\x1bOS"},   // VK_F4
    {0x74, "\x1b[15~"}, // VK_F5
    {0x75, "\x1b[17~"}, // VK_F6
    {0x76, "\x1b[18~"}, // VK_F7
    {0x77, "\x1b[19~"}, // VK_F8
    {0x78, "\x1b[20~"}, // VK_F9
    {0x79, "\x1b[21~"}, // VK_F10
    {0x7A, "\x1b[23~"}, // VK_F11
    {0x7B, "\x1b[24~"}, // VK_F12
};

// Every sequence fits the room the link keeps for one key press.
constexpr bool sequences_fit() {
    for (const ConsoleKey& key : CONSOLE_KEYS) {
        int n = 0;
        while (key.bytes[n] != '\0') {
            ++n;
        }
        if (n == 0 || n > CONSOLE_KEY_BYTES_MAX) {
            return false;
        }
    }
    return true;
}
static_assert(sequences_fit(), "a console key's bytes must fit CONSOLE_KEY_BYTES_MAX");

} // namespace

int console_key_bytes(int virtual_key, int character, uint8_t* out, size_t out_size) {
    if (out == nullptr || out_size == 0) {
        return 0;
    }
    if (character != 0) {
        out[0] = static_cast<uint8_t>(character);
        return 1;
    }
    for (const ConsoleKey& key : CONSOLE_KEYS) {
        if (key.virtual_key == virtual_key) {
            size_t n = std::strlen(key.bytes);
            if (n > out_size) {
                return 0;
            }
            std::memcpy(out, key.bytes, n);
            return static_cast<int>(n);
        }
    }
    return 0;
}
