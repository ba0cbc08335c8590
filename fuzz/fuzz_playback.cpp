// Fuzz target for the modem-speed playback: arbitrary content played on a
// screen whose height, rate steps and drawing times the input's first bytes
// choose. After every step the cursor is on the screen, the screen holds
// exactly its rows, and what is sent is the door's own drawing: cursor
// moves, colours and line feeds, never another control byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "term/output.h"
#include "tests/support/test_kit.h"
#include "viewer/playback.h"

namespace {

constexpr size_t HEADER = 4;    // rows, two rate steps, the drawing interval
constexpr int FRAMES_MAX = 200; // drawings per input at most
constexpr size_t MAX_INPUT = 1u << 20;

// Everything sent is ESC sequences of the door's own forms, line feeds and
// the cells' bytes from 32 up.
void check_output(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(out[i]);
        if (b == 0x1b) {
            fuzz_check(i + 1 < out.size() && out[i + 1] == '[');
            size_t j = i + 2;
            while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) {
                ++j;
            }
            fuzz_check(j < out.size() && (out[j] == 'H' || out[j] == 'm'));
            i = j;
        } else {
            fuzz_check(b >= 32 || b == '\n');
        }
    }
}

void check_screen(const Playback& p) {
    fuzz_check(p.screen.rows == p.rows);
    fuzz_check(p.state.row >= 0 && p.state.row < p.rows);
    fuzz_check(p.state.col >= 0 && p.state.col <= PLAYBACK_COLUMNS);
    fuzz_check(p.fed >= 0 && p.fed <= p.length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEADER || size > MAX_INPUT) {
        return 0;
    }
    const int rows = data[0] % 101; // 0 and 1 test the bounds
    const int first_step = data[1] % 7 - 3;
    const int second_step = data[2] % 7 - 3;
    const int interval = 1 + data[3] % 100;
    test_kit_reset();
    Playback p;
    fuzz_check(playback_begin(&p, data + HEADER, static_cast<int32_t>(size - HEADER), 0, rows, 0));
    playback_step_rate(&p, first_step, 0);
    int64_t now = 0;
    for (int frame = 0; frame < FRAMES_MAX && p.fed < p.length; ++frame) {
        if (frame == FRAMES_MAX / 2) {
            playback_step_rate(&p, second_step, now);
        }
        playback_tick(&p, now);
        check_screen(p);
        now += interval;
    }
    p.rate = PLAYBACK_RATE_COUNT - 1; // the rest at once
    playback_tick(&p, now + PLAYBACK_FRAME_MS);
    check_screen(p);
    fuzz_check(p.fed == p.length);
    term_flush();
    check_output(test_kit_take_output());
    playback_end(&p);
    return 0;
}
