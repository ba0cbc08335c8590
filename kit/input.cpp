// The input side of a session: a reader thread that turns the caller's
// bytes (telnet filtered on telnet links) into keys as they arrive and
// queues them, a timer thread that acts on what timer_check says is due,
// kit_input_event, which hands the queued keys to the door, and
// kit_screen_size. Reaches the session only through its InputLink.
#include "kit/input.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "kit/keymap.h"
#include "kit/screen.h"
#include "kit/telnet.h"
#include "kit/timer.h"

namespace {

constexpr int READ_SIZE = 512;          // bytes asked of the link per read
constexpr size_t QUEUE_LIMIT = 16384;   // keys of type-ahead kept; later whole keys are dropped
constexpr int64_t NO_DEADLINE = -1;     // a deadline that never comes
constexpr int64_t MS_PER_SECOND = 1000; // milliseconds in a second
constexpr int64_t LONGEST_LIMIT_S = 10LL * 365 * 24 * 3600; // time left beyond this: no limit
constexpr int64_t LINK_END_GRACE_MS = 800; // keys typed before a hang-up still count this long
constexpr int64_t SIZE_ANSWER_MS = 500;    // how long each size query is waited for

constexpr const char* DEFAULT_TEXTS[KIT_TEXT_COUNT] = {
    "Your time in this door is used up: returning you to the BBS.", // the session frames it
    "No key pressed for a while: returning you to the BBS.",
    "No key pressed for a while: press a key to stay in the door.",
    "", // no terminal mode to undo until the door sets one
};

// Where the question of the caller's screen size stands.
enum SizeQuery {
    SIZE_SETTLED, // answered, given up, or never asked: kit_screen_size does not wait
    SIZE_NAWS,    // IAC DO NAWS sent, no window size yet
    SIZE_CURSOR,  // the cursor query sent, no report yet
};

struct InputState {
    InputLink link;                  // the session side, copied at input_start
    std::mutex lock;                 // guards everything below
    std::condition_variable arrived; // keys were queued, or the link ended
    std::condition_variable limits;  // the timer's limits changed
    std::condition_variable drained; // the door took every key and waits for more
    std::condition_variable sized;   // the size query moved on
    std::deque<KitInputEvent> keys;  // decided keys not yet taken, oldest first
    KeyTranslator translator;        // bytes not yet decided (fed by the reader)
    TimerLimits timer;               // what the timer thread decides on
    bool warning_drawn = false;      // the inactivity warning is on the caller's screen
    bool warning_to_clear = false;   // a key came: the warning leaves before the next key
    ScreenSize size;                 // the caller's screen as last reported
    SizeQuery size_query = SIZE_SETTLED;
    int64_t size_deadline_ms = NO_DEADLINE; // the end of the current query's wait
    bool naws_refused = false;              // the client said WONT NAWS
    bool started = false;                   // input_start ran
    bool link_ended = false;                // the reader saw the end of the link
    bool door_idle = false;                 // after link_ended: the door waits, nothing is left
};

// Never destroyed: the threads may still run while the process exits.
InputState& input_state() {
    static InputState* state = new InputState();
    return *state;
}

int64_t now_ms(const InputState& s) {
    return s.link.now_ms ? s.link.now_ms() : input_now_ms();
}

const char* text(const InputState& s, KitText id) {
    const char* t = s.link.text ? s.link.text(id) : nullptr;
    return t ? t : input_default_text(id);
}

[[noreturn]] void end_session(const InputState& s, int exit_code, const char* message) {
    s.link.end(exit_code, message);
    std::abort(); // the session side's end does not return
}

// Waits on `cv` until the deadline on the link's clock (NO_DEADLINE: until
// woken). The clock may not be the steady one, so the wait is a duration.
void wait_until(InputState& s, std::condition_variable& cv, std::unique_lock<std::mutex>& held,
                int64_t deadline_ms) {
    if (deadline_ms == NO_DEADLINE) {
        cv.wait(held);
        return;
    }
    int64_t left = deadline_ms - now_ms(s);
    if (left > 0) {
        cv.wait_for(held, std::chrono::milliseconds(left));
    }
}

// Takes the door's inactivity settings into the timer's limits; wakes the
// timer when they changed. Call with the lock held, on the door's thread.
void sync_settings(InputState& s) {
    if (s.link.settings == nullptr) {
        return;
    }
    int seconds = s.link.settings->inactivity_seconds;
    int warning = s.link.settings->inactivity_warning_seconds;
    if (seconds != s.timer.inactivity_seconds || warning != s.timer.warning_seconds) {
        s.timer.inactivity_seconds = seconds;
        s.timer.warning_seconds = warning;
        s.limits.notify_all();
    }
}

// Moves what the translator has decided by at_ms into the queue. A cursor
// report sets the screen size; keys beyond QUEUE_LIMIT are dropped whole,
// so a flood of type-ahead never cuts a sequence into an Esc and its tail.
// Returns the number of keys decided (queued or dropped). Lock held.
int take_decided(InputState& s, int64_t at_ms) {
    int decided = 0;
    KitInputEvent event{};
    while (keymap_take(&s.translator, at_ms, &event)) {
        if (event.kind == KEYMAP_CURSOR_REPORT) {
            if (screen_take_size(s.translator.report_column, s.translator.report_row, &s.size) &&
                s.size_query == SIZE_CURSOR) {
                s.size_query = SIZE_SETTLED;
            }
            s.sized.notify_all();
            continue;
        }
        ++decided;
        if (s.keys.size() < QUEUE_LIMIT) {
            s.keys.push_back(event);
        }
    }
    return decided;
}

// A key came: the inactivity clock starts again and a warning on screen
// is taken away before the door sees the key. Lock held.
void note_key(InputState& s, int64_t at_ms) {
    s.timer.last_key_ms = at_ms;
    if (s.timer.warning_shown) {
        s.timer.warning_shown = false;
        s.warning_to_clear = s.warning_drawn;
        s.warning_drawn = false;
        // The timer waits for the limit now; the next warning may come sooner.
        s.limits.notify_all();
    }
}

// Writes the warning or its removal for the door's thread, with the lock
// released around the write (a slow link must not hold up the reader).
void draw_warning_changes(InputState& s, std::unique_lock<std::mutex>& held) {
    bool clear = s.warning_to_clear;
    bool draw = s.timer.warning_shown && !s.warning_drawn;
    if (!clear && !draw) {
        return;
    }
    s.warning_to_clear = false;
    s.warning_drawn = draw;
    char bytes[SCREEN_BYTES_MAX];
    size_t n = draw ? screen_bottom_notice(text(s, KIT_TEXT_INACTIVITY_WARNING), s.size, bytes)
                    : screen_bottom_clear(s.size, bytes);
    if (!s.link.ansi || s.link.display == nullptr) {
        return;
    }
    held.unlock();
    s.link.display(bytes, static_cast<int>(n));
    held.lock();
}

// The link ended. Keys that arrived before the end and that the door has not
// taken yet (a caller who typed ahead and hung up, a BBS that pipes its keys
// in) are still given to it, for a short grace at most; with none left the
// session ends at once, so a dead link never holds the node.
[[noreturn]] void end_after_last_keys(InputState& s) {
    {
        std::unique_lock<std::mutex> held(s.lock);
        s.link_ended = true;
        bool keys_left = !s.keys.empty() || keymap_deadline(s.translator) != NO_DEADLINE;
        if (keys_left) {
            s.arrived.notify_all();
            int64_t until = now_ms(s) + LINK_END_GRACE_MS;
            while (!s.door_idle && now_ms(s) < until) {
                wait_until(s, s.drained, held, until);
            }
        }
    }
    end_session(s, KIT_EXIT_CARRIER_LOST, nullptr);
}

// What the telnet filter learnt about the window. Lock held.
void take_window(InputState& s, const TelnetFilter& filter, int* reports_seen) {
    if (filter.window_reports != *reports_seen) {
        *reports_seen = filter.window_reports;
        if (screen_take_size(filter.window_columns, filter.window_rows, &s.size) &&
            s.size_query == SIZE_NAWS) {
            s.size_query = SIZE_SETTLED;
        }
        s.sized.notify_all();
    }
    if (filter.naws_refused && !s.naws_refused) {
        s.naws_refused = true;
        s.sized.notify_all();
    }
}

void reader_main() {
    InputState& s = input_state();
    TelnetFilter filter;
    telnet_reset(&filter);
    int window_reports = 0;
    uint8_t raw[READ_SIZE];
    uint8_t data[READ_SIZE];
    for (;;) {
        int n = s.link.read(raw, READ_SIZE);
        if (n <= 0) {
            end_after_last_keys(s);
        }
        if (n > READ_SIZE) {
            n = READ_SIZE;
        }
        const uint8_t* bytes = raw;
        if (s.link.telnet) {
            n = telnet_filter(&filter, raw, n, data);
            bytes = data;
        }
        {
            std::lock_guard<std::mutex> guard(s.lock);
            take_window(s, filter, &window_reports);
            if (n == 0) {
                continue; // only telnet commands: no key
            }
            int64_t now = now_ms(s);
            // Byte by byte: what had been decided when a byte arrives goes
            // out before the byte joins the translator.
            int decided = 0;
            for (int i = 0; i < n; ++i) {
                decided += take_decided(s, now);
                keymap_feed(&s.translator, bytes[i], now);
            }
            decided += take_decided(s, now);
            // A cursor report is no key: only keys, whole or begun, count.
            if (decided > 0 || keymap_deadline(s.translator) != NO_DEADLINE) {
                note_key(s, now);
            }
        }
        s.arrived.notify_all();
    }
}

void timer_main() {
    InputState& s = input_state();
    std::unique_lock<std::mutex> held(s.lock);
    for (;;) {
        TimerCheck check = timer_check(s.timer, now_ms(s));
        switch (check.due) {
        case TIMER_TIME_UP:
            held.unlock();
            end_session(s, KIT_EXIT_TIME_UP, text(s, KIT_TEXT_TIME_UP));
        case TIMER_IDLE:
            held.unlock();
            end_session(s, KIT_EXIT_INACTIVITY, text(s, KIT_TEXT_INACTIVITY));
        case TIMER_WARN:
            // Drawn by the door's thread while it waits for a key, so that
            // it never lands inside the door's own output.
            s.timer.warning_shown = true;
            s.arrived.notify_all();
            break;
        case TIMER_NOTHING:
            break;
        }
        wait_until(s, s.limits, held, check.next_ms);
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

// Starts a size question and its wait: NAWS on telnet links, else the
// cursor query (never to a caller without ANSI). Lock held; the bytes go
// out after, with send_size_query.
void begin_size_query(InputState& s, SizeQuery query) {
    if (query == SIZE_NAWS && !(s.link.telnet && s.link.send_raw)) {
        query = SIZE_CURSOR;
    }
    if (query == SIZE_CURSOR && !(s.link.ansi && s.link.display)) {
        query = SIZE_SETTLED;
    }
    s.size_query = query;
    s.size_deadline_ms = now_ms(s) + SIZE_ANSWER_MS;
}

void send_size_query(const InputState& s, SizeQuery query) {
    if (query == SIZE_NAWS) {
        s.link.send_raw(TELNET_DO_NAWS, static_cast<int>(sizeof TELNET_DO_NAWS));
    } else if (query == SIZE_CURSOR) {
        s.link.display(SCREEN_SIZE_QUERY, static_cast<int>(sizeof SCREEN_SIZE_QUERY - 1));
    }
}

} // namespace

int64_t input_now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const char* input_default_text(KitText id) {
    int i = static_cast<int>(id);
    return (i >= 0 && i < KIT_TEXT_COUNT) ? DEFAULT_TEXTS[i] : "";
}

void input_start(const InputLink& link) {
    InputState& s = input_state();
    SizeQuery asked = SIZE_SETTLED;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.started) {
            return;
        }
        s.started = true;
        s.link = link;
        keymap_reset(&s.translator);
        s.timer = TimerLimits{};
        s.timer.last_key_ms = now_ms(s);
        int64_t allowed = link.seconds_allowed;
        if (allowed >= 0 && allowed <= LONGEST_LIMIT_S) {
            s.timer.time_up_ms = s.timer.last_key_ms + allowed * MS_PER_SECOND;
        }
        sync_settings(s);
        begin_size_query(s, SIZE_NAWS);
        asked = s.size_query;
    }
    send_size_query(s, asked);
    if (!start_thread(reader_main, "input reader") || !start_thread(timer_main, "timer")) {
        end_session(s, KIT_EXIT_INIT_FAILED, nullptr);
    }
}

void input_sync_settings() {
    InputState& s = input_state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.started) {
        sync_settings(s);
    }
}

void kit_screen_size(int* columns, int* rows) {
    InputState& s = input_state();
    std::unique_lock<std::mutex> held(s.lock);
    while (s.size_query != SIZE_SETTLED) {
        if (s.size_query == SIZE_NAWS && (s.naws_refused || now_ms(s) >= s.size_deadline_ms)) {
            // No window size from telnet: the cursor report is the fall-back.
            begin_size_query(s, SIZE_CURSOR);
            SizeQuery asked = s.size_query;
            held.unlock();
            send_size_query(s, asked);
            held.lock();
            continue;
        }
        if (s.size_query == SIZE_CURSOR && now_ms(s) >= s.size_deadline_ms) {
            s.size_query = SIZE_SETTLED;
            break;
        }
        wait_until(s, s.sized, held, s.size_deadline_ms);
    }
    if (columns) {
        *columns = s.size.columns;
    }
    if (rows) {
        *rows = s.size.rows;
    }
}

int kit_input_event(KitInputEvent* event, int timeout_ms, int flags) {
    (void)flags; // the door always asks for full translation
    if (event == nullptr) {
        return 0;
    }
    InputState& s = input_state();
    std::unique_lock<std::mutex> held(s.lock);
    sync_settings(s);
    const int64_t limit = timeout_ms < 0 ? NO_DEADLINE : now_ms(s) + timeout_ms;
    for (;;) {
        int64_t now = now_ms(s);
        take_decided(s, now);
        if (timeout_ms != 0 || s.warning_to_clear) {
            // A poll (timeout 0) comes while the door draws: no warning then.
            draw_warning_changes(s, held);
        }
        if (!s.keys.empty()) {
            *event = s.keys.front();
            s.keys.pop_front();
            return 1;
        }
        // Inside a sequence the wait for its next byte runs its full length,
        // whatever the request's own limit: the bytes are decided at its end.
        int64_t until = keymap_deadline(s.translator);
        if (s.link_ended) {
            // No byte will follow: what is pending is decided now.
            if (until != NO_DEADLINE) {
                take_decided(s, until);
                if (!s.keys.empty()) {
                    continue;
                }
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
        wait_until(s, s.arrived, held, until);
    }
}
