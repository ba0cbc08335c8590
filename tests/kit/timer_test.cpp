// The timer decision as a table: limits and a time in, what is due and
// when to look again out. No thread, no clock, no sleeping.
#include <gtest/gtest.h>

#include "kit/timer.h"

namespace {

constexpr int64_t S = 1000; // ms in a second

// Aggregate order: last key, time up, inactivity s, warning s, warning shown.
TimerLimits limits(int64_t last_key_ms, int64_t time_up_ms, int inactivity, int warning,
                   bool shown = false) {
    return TimerLimits{last_key_ms, time_up_ms, inactivity, warning, shown};
}

TEST(Timer, DecisionTable) {
    struct {
        const char* name;
        TimerLimits limits;
        int64_t now_ms;
        TimerDue due;
        int64_t next_ms;
    } cases[] = {
        {"no limits: nothing, ever", limits(0, TIMER_NEVER, 0, 0), 10 * S, TIMER_NOTHING,
         TIMER_NEVER},
        {"idle limit ahead", limits(0, TIMER_NEVER, 600, 0), 1, TIMER_NOTHING, 600 * S},
        {"idle limit one ms short", limits(0, TIMER_NEVER, 600, 0), 600 * S - 1, TIMER_NOTHING,
         600 * S},
        {"idle limit reached", limits(0, TIMER_NEVER, 600, 0), 600 * S, TIMER_IDLE, TIMER_NEVER},
        {"a key moves the limit", limits(100 * S, TIMER_NEVER, 600, 0), 600 * S, TIMER_NOTHING,
         700 * S},
        {"time up ahead of idle", limits(0, 30 * S, 600, 0), 0, TIMER_NOTHING, 30 * S},
        {"time up reached", limits(0, 30 * S, 600, 0), 30 * S, TIMER_TIME_UP, TIMER_NEVER},
        {"time up wins over idle", limits(0, 600 * S, 600, 0), 600 * S, TIMER_TIME_UP, TIMER_NEVER},
        {"time up at the start", limits(0, 0, 0, 0), 0, TIMER_TIME_UP, TIMER_NEVER},
        {"time up without idle limit", limits(0, 5 * S, 0, 30), 1, TIMER_NOTHING, 5 * S},
        {"warning ahead", limits(0, TIMER_NEVER, 600, 60), 0, TIMER_NOTHING, 540 * S},
        {"warning due", limits(0, TIMER_NEVER, 600, 60), 540 * S, TIMER_WARN, 600 * S},
        {"warning shown: the limit next", limits(0, TIMER_NEVER, 600, 60, true), 540 * S,
         TIMER_NOTHING, 600 * S},
        {"warning shown, limit reached", limits(0, TIMER_NEVER, 600, 60, true), 600 * S, TIMER_IDLE,
         TIMER_NEVER},
        {"warning after a key", limits(50 * S, TIMER_NEVER, 600, 60), 540 * S, TIMER_NOTHING,
         590 * S},
        {"warning due, time up sooner", limits(0, 550 * S, 600, 60), 545 * S, TIMER_WARN, 550 * S},
        {"time up before the warning", limits(0, 100 * S, 600, 60), 0, TIMER_NOTHING, 100 * S},
        {"warning as long as the limit: none", limits(0, TIMER_NEVER, 60, 60), 0, TIMER_NOTHING,
         60 * S},
        {"warning longer than the limit: none", limits(0, TIMER_NEVER, 60, 600), 30 * S,
         TIMER_NOTHING, 60 * S},
        {"longest limits do not overflow", limits(0, TIMER_NEVER, 65535, 65534), 0, TIMER_NOTHING,
         1 * S},
    };
    for (const auto& c : cases) {
        TimerCheck got = timer_check(c.limits, c.now_ms);
        EXPECT_EQ(got.due, c.due) << c.name;
        EXPECT_EQ(got.next_ms, c.next_ms) << c.name;
    }
}

} // namespace
