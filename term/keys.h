// Key input: the kit's input events turned into KeyCodes, with the one-key
// pushback that lets the pager look ahead at typed-ahead keys.
#pragma once

#include <cstdint>

struct KeyCode {
    int kind;  // KEY_KIND_CHAR or KEY_KIND_NAV
    int value; // the character byte (1-255, never 10), or a KEY_* value
};

constexpr int KEY_KIND_CHAR = 0;
constexpr int KEY_KIND_NAV = 1;

constexpr int KEY_OTHER = 0; // function keys, Insert, Delete: a key that does nothing
constexpr int KEY_UP = 1;
constexpr int KEY_DOWN = 2;
constexpr int KEY_PGUP = 3;
constexpr int KEY_PGDN = 4;
constexpr int KEY_HOME = 5;
constexpr int KEY_END = 6;
constexpr int KEY_LEFT = 7;
constexpr int KEY_RIGHT = 8;

struct PendingKey {
    KeyCode key;
    bool held;
};
extern PendingKey pending_key;

// Flushes the output, then returns the held key or waits for the next one.
KeyCode key_read();
// Called once by the next key_read or key_read_fresh, after the output is
// flushed and before the wait: the moment a screen is complete in front of
// the caller. Null: nothing. The hook is cleared before it runs.
using KeyWaitHook = void (*)();
void key_on_next_wait(KeyWaitHook hook);

// For a notice that waits for a key: drops every key typed before the
// notice was drawn (the held one too), then flushes and waits for a new one,
// so keys pressed during a slow network wait cannot dismiss it unread.
KeyCode key_read_fresh();
// True when a key is waiting (it is then held for the next key_read).
// Neither flushes nor waits beyond the kit's escape-sequence wait.
bool key_poll();
// key_poll that waits up to timeout_ms for a key (KIT_WAIT_FOREVER: until
// one comes). Does not flush.
bool key_wait(int timeout_ms);

// Milliseconds of a monotonic clock. The door hands over the real one at
// start-up (only its outermost layer reads the time); tests hand over a
// scripted one. Without a clock every key is stamped 0.
using KeyClockFn = int64_t (*)();
void key_set_clock(KeyClockFn clock);
// When the key that key_read returned last was taken from the kit (by
// key_read itself, or earlier by the key_poll that held it).
int64_t key_read_time_ms();
