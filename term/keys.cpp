// key_read / key_poll on top of the kit's input events. The kit does the
// sequence translation; here scan codes become navigation keys, and NUL and
// LF are dropped so that CR LF gives one Enter. Each key is stamped with the
// clock the door gave when it is taken from the kit, so a key held by
// key_poll keeps the time it really came.
#include "term/keys.h"

#include "kit/kit.h"
#include "term/output.h"

PendingKey pending_key = {{0, 0}, false};

namespace {

KeyWaitHook next_wait_hook = nullptr;

void run_wait_hook() {
    KeyWaitHook hook = next_wait_hook;
    next_wait_hook = nullptr;
    if (hook != nullptr) {
        hook();
    }
}

constexpr int TYPED_AHEAD_LIMIT = 4096; // events dropped at most, so a flood cannot hold the door

// The key clock and the stamps of the held and of the last returned key.
struct KeyTimes {
    KeyClockFn clock = nullptr;
    int64_t pending_ms = 0;
    int64_t last_read_ms = 0;
} key_times;

int64_t clock_now() {
    return key_times.clock != nullptr ? key_times.clock() : 0;
}

// PC scan code -> navigation key; codes not listed give KEY_OTHER.
int nav_from_scan_code(int scan_code) {
    switch (scan_code) {
    case 71:
        return KEY_HOME;
    case 72:
        return KEY_UP;
    case 73:
        return KEY_PGUP;
    case 75:
        return KEY_LEFT;
    case 77:
        return KEY_RIGHT;
    case 79:
        return KEY_END;
    case 80:
        return KEY_DOWN;
    case 81:
        return KEY_PGDN;
    default:
        return KEY_OTHER;
    }
}

// Translates one event; false when it yields no key.
bool key_from_event(const KitInputEvent& event, KeyCode* key) {
    if (event.kind == KIT_EVENT_EXTENDED) {
        *key = {KEY_KIND_NAV, nav_from_scan_code(event.key_byte)};
        return true;
    }
    if (event.kind == KIT_EVENT_CHARACTER && event.key_byte != 0 && event.key_byte != 10) {
        *key = {KEY_KIND_CHAR, event.key_byte};
        return true;
    }
    return false;
}

} // namespace

void key_on_next_wait(KeyWaitHook hook) {
    next_wait_hook = hook;
}

KeyCode key_read() {
    term_flush();
    run_wait_hook();
    if (pending_key.held) {
        pending_key.held = false;
        key_times.last_read_ms = key_times.pending_ms;
        return pending_key.key;
    }
    for (;;) {
        KitInputEvent event{};
        KeyCode key{};
        // An infinite wait returns only with an event; a 0 result is taken
        // as "nothing yet" and waited for again.
        if (kit_input_event(&event, KIT_WAIT_FOREVER, 0) && key_from_event(event, &key)) {
            key_times.last_read_ms = clock_now();
            return key;
        }
    }
}

bool key_poll() {
    return key_wait(0);
}

bool key_wait(int timeout_ms) {
    if (pending_key.held) {
        return true;
    }
    KitInputEvent event{};
    int wait = timeout_ms;
    while (kit_input_event(&event, wait, 0)) {
        KeyCode key{};
        if (key_from_event(event, &key)) {
            pending_key.key = key;
            pending_key.held = true;
            key_times.pending_ms = clock_now();
            return true;
        }
        // An event that is no key (NUL, a lone LF): a bounded wait looks at
        // what else is queued, an infinite one goes on waiting.
        wait = timeout_ms < 0 ? timeout_ms : 0;
    }
    return false;
}

KeyCode key_read_fresh() {
    // Dropped before the flush that shows the notice: a key sent once it is
    // on the screen must count, however quickly it comes.
    pending_key.held = false;
    KitInputEvent event{};
    int dropped = 0;
    while (dropped < TYPED_AHEAD_LIMIT && kit_input_event(&event, 0, 0)) {
        ++dropped;
    }
    return key_read();
}

void key_set_clock(KeyClockFn clock) {
    key_times.clock = clock;
}

int64_t key_read_time_ms() {
    return key_times.last_read_ms;
}
