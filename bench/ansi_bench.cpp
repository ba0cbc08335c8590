// Interpreter throughput on generated 2 MiB inputs: dense colour, plain
// CP437 text, art as editors save it, and the worst case of a far cursor
// after every clear; the same bytes through libvterm on an 80-column screen
// as a reference. Relies on viewer/ansi.h only (no output, no kit).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" {
#include <vterm.h>
}

#include "viewer/ansi.h"

namespace {

constexpr size_t ART_SIZE = 2u << 20; // bytes of each generated art
constexpr size_t VTERM_CHUNK = 65536; // bytes per vterm_input_write
constexpr int32_t PLAIN_WIDTH = 160;  // plain art drawn 160 wide: all its rows are kept
constexpr int VTERM_ROWS = 25;
constexpr int VTERM_COLUMNS = 80;

struct Random {
    uint32_t state = 12345;
    uint32_t next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

// 80-column rows of block and shade characters, a colour change every one
// to four cells, now and then a cursor move; CR LF at the end of each row.
std::string dense_colour_art() {
    static const char SHADES[] = "\xb0\xb1\xb2\xdb\xdc\xdf\xdd\xde ";
    Random rng;
    std::string art;
    art.reserve(ART_SIZE + 256);
    char seq[32];
    while (art.size() < ART_SIZE) {
        int col = 0;
        while (col < 80) {
            int n = 0;
            switch (rng.next(8)) {
            case 0:
                n = std::snprintf(seq, sizeof seq, "\x1b[%u;%u;%um", rng.next(2), 30 + rng.next(8),
                                  40 + rng.next(8));
                break;
            case 1:
                n = std::snprintf(seq, sizeof seq, "\x1b[%uC", 1 + rng.next(3));
                col += 2;
                break;
            case 2:
                n = std::snprintf(seq, sizeof seq, "\x1b[%um", 30 + rng.next(8));
                break;
            default:
                n = std::snprintf(seq, sizeof seq, "\x1b[%u;%um", 30 + rng.next(8),
                                  40 + rng.next(8));
                break;
            }
            art.append(seq, static_cast<size_t>(n));
            for (uint32_t k = 1 + rng.next(4); k > 0 && col < 80; --k, ++col) {
                art += SHADES[rng.next(sizeof SHADES - 1)];
            }
        }
        art += "\x1b[0m\r\n";
    }
    art.resize(ART_SIZE);
    return art;
}

// Rows of PLAIN_WIDTH printable CP437 bytes (32..254, mostly letters and
// spaces, some line drawing), CR LF after each.
std::string plain_text_art() {
    Random rng;
    std::string art;
    art.reserve(ART_SIZE + 256);
    while (art.size() < ART_SIZE) {
        for (int32_t c = 0; c < PLAIN_WIDTH; ++c) {
            uint32_t kind = rng.next(10);
            char b = kind < 6   ? static_cast<char>('a' + rng.next(26))
                     : kind < 8 ? ' '
                                : static_cast<char>(0x80 + rng.next(0x7F));
            art += b;
        }
        art += "\r\n";
    }
    art.resize(ART_SIZE);
    return art;
}

// Art as the editors save it: 80-column rows of short colour runs of
// block and shade characters, some words, SGR with two to four
// parameters, ESC[nC over black gaps; a full row goes on by itself or with
// CR LF ESC[A after it, a shorter one ends with CR LF.
std::string editor_art() {
    static const char BLOCKS[] = "\xdb\xdb\xdc\xdf\xdd\xde\xb0\xb1\xb2  ";
    static const char* const WORDS[] = {"the", "pack", "by", "art", "1997", "iCE"};
    Random rng;
    std::string art;
    art.reserve(ART_SIZE + 256);
    char seq[32];
    while (art.size() < ART_SIZE) {
        const int width = rng.next(4) == 0 ? 60 + static_cast<int>(rng.next(20)) : 80;
        int col = 0;
        while (col < width) {
            int n = 0;
            switch (rng.next(10)) {
            case 0:
            case 1: {
                const int gap = 1 + static_cast<int>(rng.next(12));
                if (col + gap < width) {
                    n = std::snprintf(seq, sizeof seq, "\x1b[%dC", gap);
                    col += gap;
                }
                break;
            }
            case 2:
                n = std::snprintf(seq, sizeof seq, "\x1b[0;1;%u;%um", 30 + rng.next(8),
                                  40 + rng.next(8));
                break;
            case 3:
            case 4:
                n = std::snprintf(seq, sizeof seq, "\x1b[%u;%um", rng.next(2), 30 + rng.next(8));
                break;
            case 5:
                n = std::snprintf(seq, sizeof seq, "\x1b[%u;%u;%um", rng.next(2), 30 + rng.next(8),
                                  40 + rng.next(8));
                break;
            default:
                break;
            }
            art.append(seq, static_cast<size_t>(n));
            if (rng.next(8) == 0) {
                const char* word = WORDS[rng.next(sizeof WORDS / sizeof WORDS[0])];
                for (; *word != '\0' && col < width; ++word, ++col) {
                    art += *word;
                }
            }
            for (uint32_t k = 1 + rng.next(6); k > 0 && col < width; --k, ++col) {
                art += BLOCKS[rng.next(sizeof BLOCKS - 1)];
            }
        }
        if (width < 80) {
            art += "\r\n";
        } else if (rng.next(3) == 0) {
            art += "\r\n\x1b[A";
        }
    }
    art.resize(ART_SIZE);
    return art;
}

// The worst case for clearing: a character far down, then ESC[2J, over and
// over, so that every clear follows 20 000 rows.
std::string clear_then_far_cursor() {
    const std::string step = "\x1b[20000;1Hx\x1b[2J";
    std::string art;
    art.reserve(ART_SIZE + step.size());
    while (art.size() < ART_SIZE) {
        art += step;
    }
    art.resize(ART_SIZE);
    return art;
}

// The inputs by benchmark argument, with the SAUCE width each is read at.
enum Input : int { DENSE = 0, PLAIN = 1, EDITOR = 2, CLEAR_FAR = 3, CLEAR_FAR_WIDE = 4 };

const std::string& art_for(int64_t which) {
    static const std::string dense = dense_colour_art();
    static const std::string plain = plain_text_art();
    static const std::string editor = editor_art();
    static const std::string clear_far = clear_then_far_cursor();
    switch (which) {
    case DENSE:
        return dense;
    case PLAIN:
        return plain;
    case EDITOR:
        return editor;
    default:
        return clear_far;
    }
}

int32_t width_for(int64_t which) {
    return which == PLAIN ? PLAIN_WIDTH : which == CLEAR_FAR_WIDE ? 400 : 80;
}

void BM_Interpreter(benchmark::State& state) {
    const std::string& art = art_for(state.range(0));
    const int32_t width = width_for(state.range(0));
    const auto* bytes = reinterpret_cast<const uint8_t*>(art.data());
    for (auto _ : state) {
        CellGrid grid = ansi_interpret(bytes, static_cast<int32_t>(art.size()), width);
        benchmark::DoNotOptimize(grid.cells);
        benchmark::DoNotOptimize(grid.rows);
        grid_free(&grid);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.size()));
}

void BM_Libvterm(benchmark::State& state) {
    const std::string& art = art_for(state.range(0));
    for (auto _ : state) {
        VTerm* vt = vterm_new(VTERM_ROWS, VTERM_COLUMNS);
        vterm_set_utf8(vt, 0);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        for (size_t at = 0; at < art.size(); at += VTERM_CHUNK) {
            size_t n = art.size() - at < VTERM_CHUNK ? art.size() - at : VTERM_CHUNK;
            vterm_input_write(vt, art.data() + at, n);
        }
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        benchmark::DoNotOptimize(pos);
        vterm_free(vt);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.size()));
}

} // namespace

// Input 0: dense colour art; 1: plain CP437 text art; 2: art as editors
// save it; 3 and 4: a far cursor after every clear, 80 and 400 wide.
BENCHMARK(BM_Interpreter)
    ->ArgName("input")
    ->DenseRange(DENSE, CLEAR_FAR_WIDE)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libvterm)->ArgName("input")->DenseRange(DENSE, EDITOR)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
