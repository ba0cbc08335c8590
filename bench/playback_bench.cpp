// Modem-speed playback of a 100 KB animation: the CPU time of a whole
// playback and the bytes sent to the caller, at unlimited speed (one
// drawing) and at modem rates (a drawing every 40 ms of simulated time).
// Output is captured through the test kit; time is simulated, nothing sleeps.
#include <benchmark/benchmark.h>

#include <string>

#include "term/output.h"
#include "tests/support/test_kit.h"
#include "viewer/playback.h"

namespace {

constexpr size_t ART_BYTES = 100 * 1024; // the file played
constexpr int SCREEN_ROWS = 25;

// Art that moves: rows of colour blocks that scroll up the screen, a figure
// redrawn in place with cursor moves between them, and a clear now and then.
std::string moving_art() {
    std::string art;
    for (int step = 0; art.size() < ART_BYTES; ++step) {
        art += "\x1b[0;" + std::to_string(31 + step % 7) + ";4" + std::to_string(step % 8) + "m";
        art += std::string(static_cast<size_t>(20 + step % 50), static_cast<char>(0xB0 + step % 3));
        art += "\x1b[0m\r\n";
        art += "\x1b[s\x1b[" + std::to_string(1 + step % 20) + ";" + std::to_string(1 + step % 70) +
               "H\x1b[1;33m\xDB\xDB\x1b[D\x1b[D\x1b[B\xDF\xDF\x1b[u";
        if (step % 400 == 399) {
            art += "\x1b[2J";
        }
    }
    art.resize(ART_BYTES);
    return art;
}

const std::string& art() {
    static const std::string bytes = moving_art();
    return bytes;
}

// One whole playback at rate index `rate`; returns the bytes sent and
// counts the drawings in *frames.
size_t play(int rate, int* frames) {
    test_kit_reset();
    Playback p;
    playback_begin(&p, reinterpret_cast<const uint8_t*>(art().data()),
                   static_cast<int32_t>(art().size()), 0, SCREEN_ROWS, 0);
    playback_step_rate(&p, rate - PLAYBACK_FIRST_RATE, 0);
    size_t sent = 0;
    *frames = 0;
    // As playback_run goes: draw, then sleep for as long as the playback says.
    for (int64_t now = 0;;) {
        if (playback_tick(&p, now)) {
            ++*frames;
        }
        term_flush();
        sent += test_kit().output.size();
        test_kit().output.clear();
        const int wait = playback_wait_ms(&p, now);
        if (wait < 0) {
            break;
        }
        now += wait > 0 ? wait : 1;
    }
    playback_end(&p);
    return sent;
}

void BM_Playback(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    size_t sent = 0;
    int frames = 0;
    for (auto _ : state) {
        sent = play(rate, &frames);
        benchmark::DoNotOptimize(sent);
    }
    state.SetLabel(PLAYBACK_RATES_BPS[rate] > 0 ? std::to_string(PLAYBACK_RATES_BPS[rate]) + " bps"
                                                : std::string("unlimited"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art().size()));
    state.counters["file_bytes"] = static_cast<double>(art().size());
    state.counters["bytes_sent"] = static_cast<double>(sent);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_Playback)
    ->Arg(PLAYBACK_RATE_COUNT - 1)
    ->Arg(4)
    ->Arg(PLAYBACK_FIRST_RATE)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
