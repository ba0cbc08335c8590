// Modem-speed playback: a file's content replayed, at a modem's pace, into a
// terminal screen of the caller's height and 80 columns, as the caller's
// terminal would have shown it while it arrived. The caller never gets the
// file's own bytes: the door draws the cells that changed, at most 25 times
// a second. Time is an input: every step takes "now" in milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "viewer/ansi.h"

constexpr int32_t PLAYBACK_COLUMNS = 80;
constexpr int PLAYBACK_FRAME_MS = 40;      // at most 25 drawings a second
constexpr int PLAYBACK_LABEL_MS = 1500;    // the rate label stays this long after a change
constexpr int PLAYBACK_RATE_COUNT = 6;     // entries of PLAYBACK_RATES_BPS
constexpr int PLAYBACK_FIRST_RATE = 2;     // 14 400 bps
constexpr int PLAYBACK_BITS_PER_BYTE = 10; // start, eight data bits, stop
// Modem rates in bits per second, slowest first; 0 is "unlimited".
extern const int32_t PLAYBACK_RATES_BPS[PLAYBACK_RATE_COUNT];

struct Playback {
    const uint8_t* content = nullptr; // not owned
    int32_t length = 0;
    int32_t fed = 0;                // bytes replayed so far
    int32_t rows = 0;               // the screen's rows
    CellGrid screen;                // exactly rows x 80 cells once begun
    AnsiState state;                // the cursor is always on the screen
    std::vector<uint16_t> shown;    // rows x 80: what the caller's screen holds
    std::vector<uint16_t> wanted;   // the screen with the label over it, per drawing
    int rate = PLAYBACK_FIRST_RATE; // index into PLAYBACK_RATES_BPS
    int64_t rate_since_ms = 0;      // when the rate was set
    int32_t fed_at_rate_change = 0; // bytes replayed by then
    int64_t drawn_ms = 0;           // the last drawing
    bool drawn = false;             // a drawing was made
    int64_t label_until_ms = 0;     // the rate label shows until then
    bool label_shown = false;       // the caller's screen holds the label
    int32_t scrolled = 0;           // rows the screen moved up since the last drawing
    int last_attribute = -1;        // colour last sent, -1 unknown
    int cursor_row = -1;            // where the caller's cursor is, -1 unknown
    int cursor_col = -1;
};

// Starts a playback of content (kept by pointer, not copied) on a screen of
// rows x 80, rows held to 1..100, at 14 400 bps with the rate label shown.
// The caller's screen is taken as cleared to light grey on black. False
// when the screen's cells cannot be had.
bool playback_begin(Playback* playback, const uint8_t* content, int32_t length, int32_t ice,
                    int rows, int64_t now_ms);
void playback_end(Playback* playback);

// Replays the bytes that have arrived by now_ms at the current rate.
void playback_advance(Playback* playback, int64_t now_ms);
// When a drawing is due (PLAYBACK_FRAME_MS after the last): replays what
// has arrived and sends the changed cells. True when it drew.
bool playback_tick(Playback* playback, int64_t now_ms);
// One rate step up (+1) or down (-1), held to the ends; shows the label.
void playback_step_rate(Playback* playback, int step, int64_t now_ms);
// Milliseconds until playback_tick has work, or -1 when nothing more will
// change (every byte replayed and drawn, no label to take away).
int playback_wait_ms(const Playback* playback, int64_t now_ms);
// The rate label's text (" 14400 bps ", " unlimited "), cut to size.
void playback_label(const Playback* playback, char* out, int size);

// The whole playback on the caller's screen: + and - change the rate, any
// other key ends it. The screen is left as the playback drew it.
void playback_run(const uint8_t* content, int32_t length, int32_t ice, int rows);

// The clock playback_run reads, in milliseconds (null: the steady clock).
using PlaybackClock = int64_t (*)();
void playback_set_clock(PlaybackClock clock);
