// Fuzz target for the art viewer: sauce_scan, sauce_credits, ansi_interpret
// and render_row on arbitrary bytes, plus the incremental feed split at a
// point the input chooses, which must build the same grid. Output goes to
// the test kit.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "term/output.h"
#include "tests/support/test_kit.h"
#include "viewer/ansi.h"
#include "viewer/pager.h"
#include "viewer/sauce.h"

namespace {

constexpr size_t MAX_INPUT = 4u << 20;      // twice the door's download cap
constexpr int32_t ROWS_RENDERED = 512;      // first rows rendered per input, then the last
constexpr int32_t BYTE_BY_BYTE_MAX = 16384; // content fed one byte at a time as well

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MAX_INPUT) {
        return 0;
    }
    const int32_t length = static_cast<int32_t>(size);
    int32_t sauce_width = -1;
    int32_t sauce_ice = -1;
    const int32_t content = sauce_scan(data, length, &sauce_width, &sauce_ice);
    check(content >= 0 && content <= length);
    check(sauce_width >= 0 && sauce_width <= 65535);
    check(sauce_ice == 0 || sauce_ice == 1);
    const SauceCredits credits = sauce_credits(data, length);
    check(std::strlen(credits.title) < sizeof credits.title);
    check(credits.date[0] == '\0' || std::strlen(credits.date) == 10);

    CellGrid grid = ansi_interpret(data, content, sauce_width, sauce_ice);
    check(grid.width >= GRID_MIN_WIDTH && grid.width <= GRID_MAX_WIDTH);
    check(grid.ice == 0 || grid.ice == 1);
    check(grid.rows >= 0 && grid.rows <= GRID_MAX_ROW + 1 && grid.rows <= grid.capacity);

    test_kit_reset();
    for (int32_t r = 0; r < grid.rows && r < ROWS_RENDERED; ++r) {
        render_row(&grid, r);
    }
    render_row(&grid, grid.rows - 1);
    render_row(&grid, grid.rows);
    term_flush();
    test_kit_reset();

    // The same content in two pieces, split where its first byte says.
    const int32_t split = content > 0 ? static_cast<int32_t>(data[0] * int64_t{content} / 256) : 0;
    CellGrid pieces = grid_make(sauce_width);
    pieces.ice = sauce_ice;
    AnsiState state;
    ansi_feed(&state, &pieces, data, split);
    ansi_feed(&state, &pieces, data + split, content - split);
    check(state.row >= 0 && state.col >= 0 && state.param_count <= ANSI_MAX_PARAMS);
    grid_cut_height(&pieces);
    check(pieces.rows == grid.rows && pieces.ice == grid.ice);
    check(grid.rows == 0 || std::memcmp(pieces.cells, grid.cells,
                                        static_cast<size_t>(grid.rows) * grid.width * 2) == 0);
    grid_free(&pieces);

    // One byte at a time every sequence goes through the byte-by-byte
    // reader, which the whole content mostly does not: the same grid again.
    if (content <= BYTE_BY_BYTE_MAX) {
        CellGrid bytes = grid_make(sauce_width);
        bytes.ice = sauce_ice;
        AnsiState byte_state;
        for (int32_t i = 0; i < content; ++i) {
            ansi_feed(&byte_state, &bytes, data + i, 1);
        }
        grid_cut_height(&bytes);
        check(bytes.rows == grid.rows && bytes.ice == grid.ice);
        check(grid.rows == 0 || std::memcmp(bytes.cells, grid.cells,
                                            static_cast<size_t>(grid.rows) * grid.width * 2) == 0);
        grid_free(&bytes);
    }
    grid_free(&grid);
    return 0;
}
