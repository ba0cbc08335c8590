// The session's clocks as a pure decision: given the limits and the time,
// what is due now (the inactivity warning, the end for inactivity, the end
// of the caller's time) and when to look again. Reads no clock; the input
// side's timer thread calls it with the time and acts on the answer.
#pragma once

#include <cstdint>

constexpr int64_t TIMER_NEVER = -1; // a deadline that never comes

// The limits in force and what has happened so far, in ms on one clock.
struct TimerLimits {
    int64_t last_key_ms = 0;          // arrival of the newest key, or the start
    int64_t time_up_ms = TIMER_NEVER; // when the caller's time runs out
    int inactivity_seconds = 0;       // 0: no inactivity limit
    int warning_seconds = 0;          // warn this long before that limit; 0: never
    bool warning_shown = false;       // the warning is on screen (cleared by a key)
};

enum TimerDue {
    TIMER_NOTHING, // nothing is due before next_ms
    TIMER_WARN,    // show the inactivity warning
    TIMER_IDLE,    // end the session: no key for the inactivity limit
    TIMER_TIME_UP, // end the session: the caller's time is used up
};

struct TimerCheck {
    TimerDue due;
    int64_t next_ms; // when to look again (TIMER_NEVER: only when the limits change)
};

// What is due at now_ms. The end of the caller's time wins over inactivity;
// the warning is due once per quiet spell (while warning_shown is false),
// and not when the limit is no longer than the warning.
TimerCheck timer_check(const TimerLimits& limits, int64_t now_ms);
