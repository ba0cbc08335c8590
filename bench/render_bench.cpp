// Drawing art rows: render_row's colour sequences, written by hand, against
// the same rows formatted with snprintf as the viewer used to (the
// reference, in the same run). A 200-row grid whose colour changes every 1
// to 4 cells, as in dense scene art; the output goes to a sink that drops it.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "term/output.h"
#include "tests/support/test_kit.h"
#include "viewer/pager.h"

namespace {

constexpr int32_t GRID_ROWS = 200;
constexpr int REFERENCE_RENDITION_SIZE = 24; // "\x1b[0;1;5;37;40m" and its NUL

void drop(const char*, int) {}

// The grid, once: runs of 1-4 cells in one of the 256 attributes, block
// characters and letters.
const CellGrid& dense_grid() {
    static CellGrid grid = [] {
        CellGrid g = grid_make(80);
        uint32_t seed = 1;
        for (int32_t r = 0; r < GRID_ROWS; ++r) {
            uint16_t* row = grid_row(&g, r);
            for (int32_t c = 0; c < 80;) {
                seed = seed * 1103515245u + 12345u;
                const uint16_t attribute = static_cast<uint16_t>((seed >> 8) & 0xFF);
                const uint8_t ch = "\xDB\xDC\xDF\xB0\xB1\xB2"
                                   "A"[(seed >> 20) % 7];
                for (int32_t n = 1 + (seed >> 28) % 4; n > 0 && c < 80; --n, ++c) {
                    row[c] = static_cast<uint16_t>(attribute << 8 | ch);
                }
            }
        }
        return g;
    }();
    return grid;
}

// The rows as the viewer sent them before: one snprintf per colour change.
void reference_row(const CellGrid& grid, int32_t row) {
    char line[80 * REFERENCE_RENDITION_SIZE];
    int n = 0;
    int last = -1;
    const uint16_t* cells = grid.cells + static_cast<size_t>(row) * grid.width;
    for (int32_t c = 0; c < 80; ++c) {
        const int attribute = cells[c] >> 8;
        if (attribute != last) {
            n += std::snprintf(line + n, REFERENCE_RENDITION_SIZE, "\x1b[0;%s%s%d;%dm",
                               (attribute & 8) ? "1;" : "", (attribute & 0x80) ? "5;" : "",
                               30 + (attribute & 7), 40 + ((attribute >> 4) & 7));
            last = attribute;
        }
        const int ch = cells[c] & 0xFF;
        line[n++] = static_cast<char>(ch < 32 || ch == 255 ? ' ' : ch);
    }
    term_write(line, n);
}

template <typename Draw> void draw_rows(benchmark::State& state, Draw draw) {
    const CellGrid& grid = dense_grid();
    term_set_sink(drop);
    for (auto _ : state) {
        for (int32_t r = 0; r < GRID_ROWS; ++r) {
            draw(grid, r);
        }
        term_flush();
    }
    term_set_sink(nullptr);
    state.SetItemsProcessed(state.iterations() * GRID_ROWS);
}

void BM_RenderRow(benchmark::State& state) {
    test_kit_reset();
    test_kit().output_utf8 = state.range(0) != 0;
    draw_rows(state, [](const CellGrid& grid, int32_t r) { render_row(&grid, r); });
    state.SetLabel(state.range(0) != 0 ? "UTF-8 caller" : "CP437 caller");
}
BENCHMARK(BM_RenderRow)->Arg(0)->Arg(1);

void BM_RenderRowSnprintfReference(benchmark::State& state) {
    test_kit_reset();
    draw_rows(state, reference_row);
}
BENCHMARK(BM_RenderRowSnprintfReference);

} // namespace

BENCHMARK_MAIN();
