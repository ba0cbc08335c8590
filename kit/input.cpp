// The input side of a session: a reader thread that moves the caller's bytes
// (telnet filtered on telnet links) into a queue, a timer thread that ends the
// session on inactivity or when the caller's time is used up, and
// kit_input_event, which runs the key translator over the queue. Relies on
// session.h for the link and for ending the session.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "kit/keymap.h"
#include "kit/kit.h"
#include "kit/session.h"
#include "kit/telnet.h"

namespace {

constexpr int READ_SIZE = 512;          // bytes asked of the link per read
constexpr size_t QUEUE_LIMIT = 16384;   // bytes of type-ahead kept; more is dropped
constexpr int64_t NO_DEADLINE = -1;     // a deadline that never comes
constexpr int64_t MS_PER_SECOND = 1000; // milliseconds in a second
constexpr int64_t LONGEST_LIMIT_S = 10LL * 365 * 24 * 3600; // time left beyond this: no limit
constexpr int64_t LINK_END_GRACE_MS = 800; // keys typed before a hang-up still count this long

constexpr const char* INACTIVITY_MESSAGE =
    "\r\n\r\nNo key pressed for a while: returning you to the BBS.\r\n";
constexpr const char* TIME_UP_MESSAGE =
    "\r\n\r\nYour time in this door is used up: returning you to the BBS.\r\n";

// One byte from the caller with the time it arrived, so the translator
// measures the gaps between the bytes of a sequence, not between reads.
struct QueuedByte {
    uint8_t byte;
    int64_t at_ms;
};

struct InputState {
    std::mutex lock;                  // guards everything below
    std::condition_variable arrived;  // bytes were queued
    std::condition_variable limits;   // the timer's deadlines moved
    std::condition_variable drained;  // the door took every byte and waits for more
    std::deque<QueuedByte> queue;     // bytes not yet translated, oldest first
    KeyTranslator translator;         // used by kit_input_event only
    int64_t last_key_ms = 0;          // arrival of the newest byte, or the start
    int64_t time_up_ms = NO_DEADLINE; // when the caller's time runs out
    int inactivity_seconds = 0;       // copy of the setting, 0: none
    bool started = false;             // input_start ran
    bool link_ended = false;          // the reader saw the end of the link
    bool door_idle = false;           // after link_ended: the door waits, nothing is left
};

// Never destroyed: the threads may still run while the process exits.
InputState& input_state() {
    static InputState* state = new InputState();
    return *state;
}

std::chrono::steady_clock::time_point clock_point(int64_t ms) {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
}

// The door writes the inactivity limit into the settings on its own thread
// (right after kit_init); it is read there and handed to the timer under the
// lock, which wakes the timer when it changed. Call with the lock held.
void sync_inactivity_setting(InputState& s) {
    int seconds = kit_settings().inactivity_seconds;
    if (seconds != s.inactivity_seconds) {
        s.inactivity_seconds = seconds;
        s.limits.notify_all();
    }
}

// The link ended. Keys that arrived before the end and that the door has not
// taken yet (a caller who typed ahead and hung up, a BBS that pipes its keys
// in) are still given to it, for a short grace at most; with none left the
// session ends at once, so a dead link never holds the node.
[[noreturn]] void end_after_last_keys(InputState& s) {
    {
        std::unique_lock<std::mutex> held(s.lock);
        s.link_ended = true;
        bool keys_left = !s.queue.empty() || keymap_deadline(s.translator) != NO_DEADLINE;
        if (keys_left) {
            s.arrived.notify_all();
            s.drained.wait_until(held, clock_point(input_now_ms() + LINK_END_GRACE_MS),
                                 [&s] { return s.door_idle; });
        }
    }
    session_end(KIT_EXIT_CARRIER_LOST, nullptr);
}

void reader_main() {
    InputState& s = input_state();
    const bool telnet = session_link_is_telnet();
    TelnetFilter filter;
    telnet_reset(&filter);
    uint8_t raw[READ_SIZE];
    uint8_t data[READ_SIZE];
    for (;;) {
        int n = session_link_read(raw, READ_SIZE);
        if (n <= 0) {
            end_after_last_keys(s);
        }
        if (n > READ_SIZE) {
            n = READ_SIZE;
        }
        const uint8_t* bytes = raw;
        if (telnet) {
            n = telnet_filter(&filter, raw, n, data);
            bytes = data;
        }
        if (n == 0) {
            continue; // only telnet commands: no key
        }
        int64_t now = input_now_ms();
        {
            std::lock_guard<std::mutex> guard(s.lock);
            for (int i = 0; i < n && s.queue.size() < QUEUE_LIMIT; ++i) {
                s.queue.push_back({bytes[i], now});
            }
            // A key only moves the inactivity deadline later: the timer
            // finds that out when it wakes at the old one.
            s.last_key_ms = now;
        }
        s.arrived.notify_all();
    }
}

void timer_main() {
    InputState& s = input_state();
    std::unique_lock<std::mutex> held(s.lock);
    for (;;) {
        int64_t now = input_now_ms();
        if (s.time_up_ms != NO_DEADLINE && now >= s.time_up_ms) {
            held.unlock();
            session_end(KIT_EXIT_TIME_UP, TIME_UP_MESSAGE);
        }
        int64_t idle_ms = NO_DEADLINE;
        if (s.inactivity_seconds > 0) {
            idle_ms = s.last_key_ms + s.inactivity_seconds * MS_PER_SECOND;
            if (now >= idle_ms) {
                held.unlock();
                session_end(KIT_EXIT_INACTIVITY, INACTIVITY_MESSAGE);
            }
        }
        int64_t next = s.time_up_ms;
        if (next == NO_DEADLINE || (idle_ms != NO_DEADLINE && idle_ms < next)) {
            next = idle_ms;
        }
        if (next == NO_DEADLINE) {
            s.limits.wait(held);
        } else {
            s.limits.wait_until(held, clock_point(next));
        }
    }
}

bool start_thread(void (*body)(), const char* what) {
    try {
        std::thread(body).detach();
        return true;
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "Cannot start the %s thread: %s\n", what, e.what());
        return false;
    }
}

} // namespace

int64_t input_now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void input_start() {
    InputState& s = input_state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.started) {
            return;
        }
        s.started = true;
        keymap_reset(&s.translator);
        s.last_key_ms = input_now_ms();
        int64_t allowed = session_seconds_allowed();
        if (allowed >= 0 && allowed <= LONGEST_LIMIT_S) {
            s.time_up_ms = s.last_key_ms + allowed * MS_PER_SECOND;
        }
        s.inactivity_seconds = kit_settings().inactivity_seconds;
    }
    if (!start_thread(reader_main, "input reader") || !start_thread(timer_main, "timer")) {
        session_end(KIT_EXIT_INIT_FAILED, nullptr);
    }
}

int kit_input_event(KitInputEvent* event, int timeout_ms, int flags) {
    (void)flags; // the door always asks for full translation
    if (event == nullptr) {
        return 0;
    }
    InputState& s = input_state();
    std::unique_lock<std::mutex> held(s.lock);
    sync_inactivity_setting(s);
    const int64_t limit = timeout_ms < 0 ? NO_DEADLINE : input_now_ms() + timeout_ms;
    for (;;) {
        // Feed the queue one byte at a time; before each byte joins, let out
        // whatever had been decided by the time it arrived.
        while (!s.queue.empty()) {
            QueuedByte next = s.queue.front();
            if (keymap_take(&s.translator, next.at_ms, event)) {
                return 1;
            }
            keymap_feed(&s.translator, next.byte, next.at_ms);
            s.queue.pop_front();
        }
        int64_t now = input_now_ms();
        if (keymap_take(&s.translator, now, event)) {
            return 1;
        }
        // Inside a sequence the wait for its next byte runs its full length,
        // whatever the request's own limit: the bytes are decided at its end.
        int64_t until = keymap_deadline(s.translator);
        if (s.link_ended) {
            // No byte will follow: what is pending is decided now.
            if (until != NO_DEADLINE && keymap_take(&s.translator, until, event)) {
                return 1;
            }
            until = NO_DEADLINE;
            if (!s.door_idle) {
                s.door_idle = true;
                s.drained.notify_all();
            }
        }
        if (until == NO_DEADLINE) {
            if (limit != NO_DEADLINE && now >= limit) {
                return 0;
            }
            until = limit;
        }
        if (until == NO_DEADLINE) {
            s.arrived.wait(held);
        } else {
            s.arrived.wait_until(held, clock_point(until));
        }
    }
}
