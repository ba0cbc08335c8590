// The cell grid: one heap block of rows grown by doubling (std::realloc),
// and the list of rows written since it was last emptied, which keeps
// emptying it as cheap as the writes before.
#include "viewer/ansi.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t WRITTEN_LIST_SIZE = GRID_MAX_ROW + 1; // row numbers, then as many flags

// Rows from..upto-1 (allocated) become BLANK_CELL: the first by cells, the
// rest as copies of it.
void fill_blank_rows(CellGrid* grid, int32_t from, int32_t upto) {
    const size_t width = static_cast<size_t>(grid->width);
    uint16_t* first = grid->cells + static_cast<size_t>(from) * width;
    if (from >= upto) {
        return;
    }
    for (size_t c = 0; c < width; ++c) {
        first[c] = BLANK_CELL;
    }
    for (int32_t r = from + 1; r < upto; ++r) {
        std::memcpy(grid->cells + static_cast<size_t>(r) * width, first, width * sizeof *first);
    }
}

// Blank: every cell a space (32) with an attribute below 16, that is
// background 0 and no blink; so cell & 0xF0FF is 0x0020. Four cells a step.
bool row_is_blank(const uint16_t* line, size_t width) {
    size_t c = 0;
    for (; c + 4 <= width; c += 4) {
        uint64_t word;
        std::memcpy(&word, line + c, sizeof word);
        if ((word & 0xF0FFF0FFF0FFF0FFull) != 0x0020002000200020ull) {
            return false;
        }
    }
    for (; c < width; ++c) {
        if ((line[c] & 0xF0FF) != 0x0020) {
            return false;
        }
    }
    return true;
}

} // namespace

void grid_mark_written(CellGrid* grid, int32_t row) {
    if (grid->written_count < 0) {
        return;
    }
    if (grid->written == nullptr) {
        // Row numbers and one flag byte per row, in one block.
        grid->written = static_cast<int32_t*>(
            std::calloc(WRITTEN_LIST_SIZE * sizeof(int32_t) + WRITTEN_LIST_SIZE, 1));
        if (grid->written == nullptr) {
            grid->written_count = -1;
            return;
        }
    }
    uint8_t* flags = reinterpret_cast<uint8_t*>(grid->written + WRITTEN_LIST_SIZE);
    if (flags[row] == 0) {
        flags[row] = 1;
        grid->written[grid->written_count++] = row;
    }
}

void grid_empty(CellGrid* grid) {
    const size_t width = static_cast<size_t>(grid->width);
    auto blank = [&](int32_t row) {
        uint16_t* line = grid->cells + static_cast<size_t>(row) * width;
        for (size_t c = 0; c < width; ++c) {
            line[c] = BLANK_CELL;
        }
    };
    if (grid->written_count < 0) {
        for (int32_t r = 0; r < grid->rows; ++r) {
            blank(r);
        }
    } else if (grid->written != nullptr) {
        uint8_t* flags = reinterpret_cast<uint8_t*>(grid->written + WRITTEN_LIST_SIZE);
        for (int32_t i = 0; i < grid->written_count; ++i) {
            const int32_t row = grid->written[i];
            flags[row] = 0;
            if (row < grid->ready) {
                blank(row);
            }
        }
        grid->written_count = 0;
    }
    grid->rows = 0;
}

uint16_t* grid_row(CellGrid* grid, int32_t row) {
    if (row < 0 || row > GRID_MAX_ROW || grid->width <= 0) {
        return nullptr;
    }
    const size_t width = static_cast<size_t>(grid->width);
    if (grid->ready < grid->rows) {
        grid->ready = grid->rows; // a grid made by hand
    }
    while (grid->rows <= row) {
        if (grid->rows == grid->ready) {
            if (grid->ready == grid->capacity) {
                int32_t capacity = grid->capacity == 0 ? GRID_FIRST_CAPACITY : grid->capacity * 2;
                void* grown = std::realloc(grid->cells, static_cast<size_t>(capacity) * width *
                                                            sizeof(uint16_t));
                if (grown == nullptr) {
                    return nullptr;
                }
                grid->cells = static_cast<uint16_t*>(grown);
                grid->capacity = capacity;
            }
            int32_t upto = row + 1 < grid->capacity ? row + 1 : grid->capacity;
            fill_blank_rows(grid, grid->ready, upto);
            grid->ready = upto;
        }
        // Rows below ready that are not made are blank already.
        grid->rows = row + 1 < grid->ready ? row + 1 : grid->ready;
    }
    return grid->cells + static_cast<size_t>(row) * width;
}

void grid_free(CellGrid* grid) {
    std::free(grid->cells);
    std::free(grid->written);
    grid->cells = nullptr;
    grid->written = nullptr;
    grid->written_count = 0;
    grid->rows = 0;
    grid->ready = 0;
    grid->capacity = 0;
}

CellGrid grid_make(int32_t sauce_width) {
    CellGrid grid;
    grid.width = sauce_width < GRID_MIN_WIDTH   ? GRID_MIN_WIDTH
                 : sauce_width > GRID_MAX_WIDTH ? GRID_MAX_WIDTH
                                                : sauce_width;
    return grid;
}

void grid_cut_height(CellGrid* grid) {
    const size_t width = static_cast<size_t>(grid->width);
    while (grid->rows > 0 &&
           row_is_blank(grid->cells + static_cast<size_t>(grid->rows - 1) * width, width)) {
        --grid->rows;
    }
    // The rows cut may hold spaces in colour: made again, they are refilled.
    grid->ready = grid->rows;
}
