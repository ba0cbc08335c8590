// Console key events: each key press becomes bytes that the key table turns
// back into the same key, characters pass as they are, and keys that send
// nothing (Shift alone, unknown codes) give no bytes.
#include <gtest/gtest.h>

#include "kit/console_keys.h"
#include "kit/keymap.h"

namespace {

// The one event that `bytes` give once the sequence wait is over.
KitInputEvent translate(const uint8_t* bytes, int count) {
    KeyTranslator t;
    keymap_reset(&t);
    KitInputEvent event{};
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(keymap_take(&t, 0, &event));
        keymap_feed(&t, bytes[i], 0);
    }
    EXPECT_TRUE(keymap_take(&t, KEYMAP_WAIT_MS + 1, &event));
    EXPECT_FALSE(keymap_take(&t, KEYMAP_WAIT_MS + 1, &event)) << "one key, one event";
    return event;
}

TEST(KitConsoleKeys, KeysComeBackThroughTheKeyTable) {
    struct {
        const char* name;
        int virtual_key;
        int scan_code;
    } cases[] = {
        {"Up", 0x26, 72},     {"Down", 0x28, 80},   {"Left", 0x25, 75}, {"Right", 0x27, 77},
        {"Home", 0x24, 71},   {"End", 0x23, 79},    {"PgUp", 0x21, 73}, {"PgDn", 0x22, 81},
        {"Insert", 0x2D, 82}, {"Delete", 0x2E, 83}, {"F1", 0x70, 59},   {"F4", 0x73, 62},
        {"F5", 0x74, 63},     {"F10", 0x79, 68},    {"F11", 0x7A, 133}, {"F12", 0x7B, 134},
    };
    for (const auto& c : cases) {
        uint8_t bytes[CONSOLE_KEY_BYTES_MAX];
        int n = console_key_bytes(c.virtual_key, 0, bytes, sizeof bytes);
        ASSERT_GT(n, 0) << c.name;
        KitInputEvent event = translate(bytes, n);
        EXPECT_EQ(event.kind, KIT_EVENT_EXTENDED) << c.name;
        EXPECT_EQ(event.key_byte, c.scan_code) << c.name;
    }
}

TEST(KitConsoleKeys, CharactersPassAndSilentKeysGiveNothing) {
    uint8_t bytes[CONSOLE_KEY_BYTES_MAX];
    struct {
        int virtual_key;
        int character;
        int count;
        uint8_t first;
    } cases[] = {
        {0x41, 'a', 1, 'a'},   // a letter
        {0x0D, '\r', 1, '\r'}, // Enter
        {0x1B, 0x1B, 1, 0x1B}, // Esc
        {0x26, 0xE1, 1, 0xE1}, // a character wins over the key code
        {0x10, 0, 0, 0},       // Shift alone
        {0xFF, 0, 0, 0},       // a key code nobody knows
    };
    for (const auto& c : cases) {
        int n = console_key_bytes(c.virtual_key, c.character, bytes, sizeof bytes);
        EXPECT_EQ(n, c.count) << c.virtual_key;
        if (n > 0) {
            EXPECT_EQ(bytes[0], c.first) << c.virtual_key;
        }
    }
    EXPECT_EQ(console_key_bytes(0x74, 0, bytes, 3), 0) << "no room: nothing half-written";
    EXPECT_EQ(console_key_bytes(0x41, 'a', nullptr, 0), 0);
}

} // namespace
