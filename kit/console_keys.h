// Console key events (a Windows console without virtual-terminal input) made
// into the bytes a terminal would send, so the kit's key table reads them like
// any caller's keys. Pure and portable: the key codes are plain numbers.
// Not for use outside kit/.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int CONSOLE_KEY_BYTES_MAX = 8; // bytes one key press gives at most

// The bytes for one key press: `character` (the event's character, 0 for
// none) wins; else the virtual key code's sequence (arrows, Home, End, PgUp,
// PgDn, Insert, Delete, F1-F12). Returns the count written to out (at most
// out_size, which should be CONSOLE_KEY_BYTES_MAX); 0 for a key that sends
// nothing (Shift, Ctrl, unknown keys).
int console_key_bytes(int virtual_key, int character, uint8_t* out, size_t out_size);
