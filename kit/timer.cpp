// The timer decision: deadlines worked out from the limits, the earliest
// pending one becomes next_ms.
#include "kit/timer.h"

namespace {

constexpr int64_t MS_PER_SECOND = 1000; // milliseconds in a second

int64_t earliest(int64_t a, int64_t b) {
    if (a == TIMER_NEVER) {
        return b;
    }
    return (b == TIMER_NEVER || a < b) ? a : b;
}

} // namespace

TimerCheck timer_check(const TimerLimits& limits, int64_t now_ms) {
    if (limits.time_up_ms != TIMER_NEVER && now_ms >= limits.time_up_ms) {
        return {TIMER_TIME_UP, TIMER_NEVER};
    }
    int64_t idle_ms = TIMER_NEVER;
    int64_t warn_ms = TIMER_NEVER;
    if (limits.inactivity_seconds > 0) {
        idle_ms = limits.last_key_ms + limits.inactivity_seconds * MS_PER_SECOND;
        if (now_ms >= idle_ms) {
            return {TIMER_IDLE, TIMER_NEVER};
        }
        if (limits.warning_seconds > 0 && limits.warning_seconds < limits.inactivity_seconds &&
            !limits.warning_shown) {
            warn_ms = idle_ms - limits.warning_seconds * MS_PER_SECOND;
            if (now_ms >= warn_ms) {
                return {TIMER_WARN, earliest(idle_ms, limits.time_up_ms)};
            }
        }
    }
    return {TIMER_NOTHING, earliest(earliest(warn_ms, idle_ms), limits.time_up_ms)};
}
