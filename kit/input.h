// Inside the kit: the input side of a session (reader thread, key
// translation, timers, the caller's screen size) and the record through
// which it reaches the session side. The input side calls nothing of the
// session side but what the record holds, so it links on its own. Not for
// use outside kit/.
#pragma once

#include <cstdint>

#include "kit/kit.h"

// What the input side needs of the session. Every function must be safe to
// call from the input side's threads.
struct InputLink {
    // Blocking read from the caller's link: the count (> 0), 0 when the
    // link ended, < 0 on an error (both mean the carrier is lost).
    int (*read)(uint8_t* buffer, int size) = nullptr;
    // Sends bytes to the caller as kit_display does (CP437 converted as the
    // session converts it); send_raw sends them as they are (telnet commands).
    void (*display)(const char* bytes, int count) = nullptr;
    void (*send_raw)(const uint8_t* bytes, int count) = nullptr;
    // Ends the session with exit_code, telling the caller `message` (CP437,
    // one sentence: the session sets it on lines of its own; may be null)
    // while the link still works; does not return. Safe to
    // call from two threads at once: the first one wins.
    void (*end)(int exit_code, const char* message) = nullptr;
    // Milliseconds on a monotonic clock; null: the steady clock.
    int64_t (*now_ms)() = nullptr;
    // The texts the kit shows the caller; null: the kit's English ones.
    const char* (*text)(KitText id) = nullptr;
    // The door's settings: the inactivity limit and warning are read at
    // input_start, at every key wait and by input_sync_settings. Null: no limit.
    const KitSettings* settings = nullptr;
    bool telnet = false;          // input goes through the telnet filter; NAWS is asked for
    bool ansi = true;             // escape sequences may be sent (size query, warning)
    int64_t seconds_allowed = -1; // the caller's time in the door; < 0: no limit
};

// Starts the input reader and the timer with the limits in force from now,
// and asks the caller's terminal for its size (without waiting for the
// answer: kit_screen_size waits for it, briefly, the first time). Runs once;
// a later call does nothing. Ends the session when a thread cannot start.
void input_start(const InputLink& link);

// Takes the door's inactivity settings into the timer now, as every key wait
// does: for a door that writes them after kit_init and then draws before it
// first waits for a key (kit_display calls this).
void input_sync_settings();

// Milliseconds on the steady clock.
int64_t input_now_ms();

// The default texts, for a session side that keeps a table of them.
const char* input_default_text(KitText id);
