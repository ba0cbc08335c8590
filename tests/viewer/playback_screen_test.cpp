// The playback against a real terminal emulator (libvterm): its screen is
// the one a terminal shows after being sent the file itself, and the door's
// drawing, frame after frame, leaves the caller's terminal showing it.
#include <gtest/gtest.h>

#include <string>

#include "term/output.h"
#include "tests/support/test_kit.h"
#include "tests/support/vterm_screen.h"
#include "viewer/playback.h"

namespace {

constexpr int ROWS = 10;
constexpr int PC_FROM_SGR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A short animation on a 10-row screen: lines that scroll off the top, a
// ball moved with cursor keys and a spinner drawn with a saved cursor, a
// line that wraps on the last row, a tab and an erase. Backgrounds stay
// black where the screen scrolls, as a terminal fills new rows in its own way.
std::string animation() {
    std::string s = "\x1b[0;1;33mframe test\x1b[0m\r\n";
    for (int i = 0; i < 12; ++i) {
        s += "line " + std::to_string(i) + " \x1b[" + std::to_string(31 + i % 7) + "m" +
             std::string(static_cast<size_t>(i) * 6, '#') + "\x1b[0m\r\n";
    }
    const char spinner[] = "|/-\\";
    for (int f = 0; f < 24; ++f) {
        s += "\x1b[5;" + std::to_string(10 + f) + "H\x1b[1;3" + std::to_string(f % 7 + 1) +
             "m@\x1b[D\x1b[A*\x1b[s\x1b[8;70H" + spinner[f % 4] + "\x1b[u\x1b[0m";
    }
    s += "\x1b[2;40H\x1b[44m\x1b[Kboxed\x1b[0m";
    s += "\x1b[10;1H" + std::string(85, '=') + "\tTAB\x07\r\n\xdb\xb2\xb1\xb0 shades";
    return s;
}

// The playback's cells against the terminal's, every cell but the bottom
// right one (the drawing leaves it alone).
void expect_same_screen(const Playback& p, const VtermScreen& term, const char* what) {
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < PLAYBACK_COLUMNS; ++c) {
            if (r == ROWS - 1 && c == PLAYBACK_COLUMNS - 1) {
                continue;
            }
            const uint16_t cell = p.screen.cells[r * PLAYBACK_COLUMNS + c];
            const int attribute = cell >> 8;
            const VtermCell seen = term.cell(r + 1, c + 1);
            const int fg = PC_FROM_SGR[attribute & 7] + (attribute & 8);
            const int bg = PC_FROM_SGR[(attribute >> 4) & 7];
            ASSERT_EQ(seen.ch, cell & 0xFF) << what << " at " << r << "," << c;
            if (seen.ch != ' ') {
                ASSERT_EQ(seen.fg < 0 ? 7 : seen.fg, fg) << what << " at " << r << "," << c;
            }
            ASSERT_EQ(seen.bg < 0 ? 0 : seen.bg, bg) << what << " at " << r << "," << c;
        }
    }
}

// The animation's playback on a 10-row screen, begun at time 0.
struct AnimationPlayback {
    const std::string content = animation();
    Playback p;
    AnimationPlayback() {
        test_kit_reset();
        EXPECT_TRUE(playback_begin(&p, reinterpret_cast<const uint8_t*>(content.data()),
                                   static_cast<int32_t>(content.size()), 0, ROWS, 0));
    }
    ~AnimationPlayback() {
        playback_end(&p);
    }
};

TEST(PlaybackScreen, IsWhatATerminalShowsOfTheFile) {
    AnimationPlayback played;
    Playback& p = played.p;
    p.rate = PLAYBACK_RATE_COUNT - 1;
    playback_advance(&p, 0);
    VtermScreen term(ROWS, PLAYBACK_COLUMNS);
    term.feed(played.content);
    expect_same_screen(p, term, "whole file");
}

TEST(PlaybackDrawing, KeepsTheCallersScreenEqualToThePlayback) {
    AnimationPlayback played;
    Playback& p = played.p;
    VtermScreen caller(ROWS, PLAYBACK_COLUMNS);
    // Slow, then faster, with the label coming and going over the top row.
    playback_step_rate(&p, -1, 0);
    playback_step_rate(&p, -1, 0);
    int frames = 0;
    for (int64_t now = 0; p.fed < p.length || now < 5000; now += 7) {
        if (now == 2002) {
            playback_step_rate(&p, +1, now);
        }
        if (!playback_tick(&p, now)) {
            continue;
        }
        ++frames;
        term_flush();
        caller.feed(test_kit_take_output());
        if (now >= PLAYBACK_LABEL_MS + 40 && now < 2002) {
            expect_same_screen(p, caller, "a frame without the label");
        }
    }
    caller.feed(test_kit_take_output());
    expect_same_screen(p, caller, "the last frame");
    EXPECT_GT(frames, 100);
}

} // namespace
