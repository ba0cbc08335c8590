// The ANSI interpreter: replays art bytes into a CellGrid (viewer/grid.cpp).
// The state lives in an AnsiState record so that content may come in
// pieces; within a piece, runs of characters and whole control sequences
// are read in tight loops, and the byte-by-byte reader is kept for a
// sequence cut by the end of a piece and for the rarer forms.
#include "viewer/ansi.h"

#include <climits>
#include <cstring>

#include "viewer/escape.h"
#include "viewer/rendition.h"

namespace {

constexpr uint8_t BYTE_NUL = 0;
constexpr uint8_t BYTE_BEL = 7;
constexpr uint8_t BYTE_TAB = 9;
constexpr uint8_t BYTE_LF = 10;
constexpr uint8_t BYTE_CR = 13;
constexpr uint8_t BYTE_ESC = 27;
constexpr int32_t TAB_STOP = 8;                        // columns between tab stops
constexpr int32_t NO_ROW = -1;                         // no row marked as written yet
constexpr int32_t PLACED_WORD = 8;                     // characters stored per step in long runs
constexpr uint64_t ALL_SPACES = 0x2020202020202020ull; // 32 in every byte
constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;
// Bytes read eight at a time as a word put the first byte lowest, which the
// word-wide steps rely on; elsewhere the byte-by-byte ones do all.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool WORDS_LITTLE_ENDIAN = true;
#else
constexpr bool WORDS_LITTLE_ENDIAN = false;
#endif

// Bytes that the ground state places as characters: all but NUL, BEL, TAB,
// LF, CR and ESC.
struct PlacedTable {
    bool placed[256];
    constexpr PlacedTable() : placed() {
        for (int b = 0; b < 256; ++b) {
            placed[b] = b != BYTE_NUL && b != BYTE_BEL && b != BYTE_TAB && b != BYTE_LF &&
                        b != BYTE_CR && b != BYTE_ESC;
        }
    }
};
constexpr PlacedTable PLACED;

// The cells of row `row` for writing, null when it takes no characters.
// *marked is the row last marked as written, so that a run of runs on one
// row marks it once.
inline uint16_t* cursor_row(CellGrid* grid, int32_t row, int32_t* marked) {
    uint16_t* line;
    if (row < grid->rows) {
        line = grid->cells + static_cast<size_t>(row) * grid->width;
    } else {
        line = row > GRID_MAX_ROW ? nullptr : grid_row(grid, row);
        if (line == nullptr) {
            return nullptr;
        }
    }
    if (row != *marked) {
        grid_mark_written(grid, row);
        *marked = row;
    }
    return line;
}

// Digit values by byte, 10 or more for every other byte.
struct DigitTable {
    uint8_t value[256];
    constexpr DigitTable() : value() {
        for (int b = 0; b < 256; ++b) {
            value[b] = static_cast<uint8_t>(b >= '0' && b <= '9' ? b - '0' : 0xFF);
        }
    }
};
constexpr DigitTable DIGIT;
constexpr int32_t SHORT_NUMBER = 3; // digits read without a loop

// Reads the digits at p (none is fine) into *value; returns after them.
// Numbers of up to three digits, nearly all of them, take no branch.
inline const uint8_t* read_number(const uint8_t* p, const uint8_t* end, int32_t* value) {
    if (end - p > SHORT_NUMBER) {
        const uint32_t d0 = DIGIT.value[p[0]];
        const uint32_t d1 = DIGIT.value[p[1]];
        const uint32_t d2 = DIGIT.value[p[2]];
        const bool one = d0 < 10;
        const bool two = one && d1 < 10;
        const bool three = two && d2 < 10;
        if (!three || DIGIT.value[p[3]] >= 10) {
            *value = static_cast<int32_t>(three ? d0 * 100 + d1 * 10 + d2
                                          : two ? d0 * 10 + d1
                                          : one ? d0
                                                : 0);
            return p + int{one} + int{two} + int{three};
        }
    }
    int32_t v = 0;
    while (p < end && DIGIT.value[*p] < 10) {
        v = escape_add_digit(v, DIGIT.value[*p]);
        ++p;
    }
    *value = v;
    return p;
}

// The cursor and colours while the byte loop runs, kept out of the state
// record, which holds them again before anything else reads it.
struct Pen {
    int32_t col;
    int32_t row;
    uint32_t attr; // the attribute byte of the colours
};

void pen_load(Pen* pen, const AnsiState* s) {
    pen->col = s->col;
    pen->row = s->row;
    pen->attr = rendition_of(s);
}

void pen_save(const Pen* pen, AnsiState* s) {
    s->col = pen->col;
    s->row = pen->row;
    rendition_store(s, pen->attr);
}

// ESC[nC's n: 1 without a parameter or for 0.
inline int32_t forward_of(const int32_t* params, int32_t count) {
    return count > 0 && params[0] > 0 ? params[0] : 1;
}

// ESC[nC on the pen: at most to width (the wrap column).
inline void pen_forward(Pen* pen, int32_t width, int32_t forward) {
    const int64_t col = int64_t{pen->col} + forward;
    pen->col = col > width ? width : static_cast<int32_t>(col);
}

// Any other sequence whose count parameters are in s, acted on through the
// state record.
void pen_dispatch(AnsiState* s, Pen* pen, CellGrid* grid, uint8_t final_byte, int32_t count,
                  bool* emptied) {
    s->param_count = count;
    s->private_mark = 0;
    pen_save(pen, s);
    *emptied = escape_dispatch(s, grid, final_byte);
    pen_load(pen, s);
}

// The common case in one go: a sequence of digits and ";" whose final byte
// lies before end, read from p (after ESC [); colours and ESC[nC act on the
// pen alone. Returns after the final byte; null, having acted on nothing,
// when the sequence is cut by end or holds a byte that csi_params must read
// (":", "<", "=", ">", "?", intermediates). *emptied as dispatch.
const uint8_t* csi_whole(AnsiState* s, Pen* pen, CellGrid* grid, const uint8_t* p,
                         const uint8_t* end, bool* emptied) {
    // The colours as they would be if this were ESC[...m, worked out as
    // the parameters come; kept when it is one without 38 or 48.
    uint32_t attr = pen->attr;
    bool plain_colours = true;
    int32_t count = 0;
    for (;;) {
        int32_t value;
        const uint8_t* digits = p;
        p = read_number(p, end, &value);
        if (p == end) {
            return nullptr;
        }
        const uint8_t b = *p++;
        const bool stored = b == ';' ? count < ANSI_MAX_PARAMS
                                     // A ";" came exactly when a parameter is stored.
                                     : (count > 0 || p - 1 > digits) && count < ANSI_MAX_PARAMS;
        if (stored) {
            s->params[count++] = value;
            attr = rendition_step(attr, value);
            plain_colours &= !rendition_is_extended(value);
        }
        if (b == ';') {
            continue;
        }
        if (b >= 0x20 && b <= 0x3F) {
            return nullptr;
        }
        if (b == 'm' && plain_colours) {
            pen->attr = count == 0 ? 0x07 : attr;
            return p;
        }
        if (b == 'C') {
            pen_forward(pen, grid->width, forward_of(s->params, count));
        } else {
            pen_dispatch(s, pen, grid, b, count, emptied);
        }
        return p;
    }
}

// Byte classes of 16 bytes at a time, for finding a sequence's final byte
// and its ";" without a loop per byte.
constexpr uint64_t EVERY_BYTE = 0x0101010101010101ull;
constexpr int32_t WINDOW = 16;       // bytes classified at once
constexpr int32_t WINDOW_SLACK = 4;  // readable after the window: digits of its last number
constexpr int32_t LONGEST_QUICK = 4; // digits of a number read in the window

// The high bit of each byte of t set where that byte is below n (1..128).
inline uint64_t bytes_below(uint64_t t, uint32_t n) {
    return ~(((t & (0x7F * EVERY_BYTE)) + (0x80 - n) * EVERY_BYTE) | t) & HIGH_BITS;
}

// The high bits of the 8 bytes as 8 bits, byte 0 lowest.
inline uint32_t high_bit_mask(uint64_t m) {
    return static_cast<uint32_t>((((m >> 7) & EVERY_BYTE) * 0x0102040810204080ull) >> 56);
}

// Where the final byte of the sequence at q lies among the 16 bytes
// there (read into w as two words): the first byte that cannot stand in a
// parameter list of digits and ";" (":" can, for csi_whole to read). -1
// when there is none.
inline int32_t window_final(const uint8_t* q, uint64_t* w) {
    std::memcpy(w, q, 2 * sizeof *w);
    const uint64_t first = ~bytes_below(w[0] ^ ('0' * EVERY_BYTE), 12) & HIGH_BITS;
    if (first != 0) {
        return __builtin_ctzll(first) / 8;
    }
    const uint64_t second = ~bytes_below(w[1] ^ ('0' * EVERY_BYTE), 12) & HIGH_BITS;
    return second != 0 ? 8 + __builtin_ctzll(second) / 8 : -1;
}

// The number of `length` (0..4) digits at q.
inline int32_t window_number(const uint8_t* q, int32_t length) {
    const int32_t d0 = q[0] - '0';
    const int32_t d1 = q[1] - '0';
    const int32_t d2 = q[2] - '0';
    const int32_t d3 = q[3] - '0';
    const int32_t two = d0 * 10 + d1;
    const int32_t three = two * 10 + d2;
    return length == 0   ? 0
           : length == 1 ? d0
           : length == 2 ? two
           : length == 3 ? three
                         : three * 10 + d3;
}

// What a sequence seen before did, by its bytes: art repeats a few dozen
// sequences thousands of times, and a repeat costs a look-up instead of a
// reading. Colour sequences without 7, 38 and 48 come down to keeping
// some attribute bits and setting others.
enum MemoKind : uint8_t { MEMO_EMPTY = 0, MEMO_COLOURS = 1, MEMO_FORWARD = 2 };
struct SequenceMemo {
    uint64_t key[2]; // the sequence's bytes after ESC [, final byte included, zero after
    uint8_t kind;
    uint8_t keep; // MEMO_COLOURS: attr = (attr & keep) | set
    uint8_t set;
    int32_t forward; // MEMO_FORWARD: ESC[nC moves by this
};
constexpr int32_t MEMO_SLOTS = 512;          // direct-mapped by a hash of the key
constexpr int32_t MEMO_SMALLEST_PIECE = 256; // smaller pieces do without

// The bytes of a key by its length, 1..16.
struct KeyMask {
    uint64_t word[2];
};
struct KeyMaskTable {
    KeyMask of_length[WINDOW + 1];
    constexpr KeyMaskTable() : of_length() {
        for (int n = 0; n <= WINDOW; ++n) {
            of_length[n].word[0] = n >= 8 ? ~0ull : (1ull << (8 * n)) - 1;
            of_length[n].word[1] = n <= 8 ? 0 : n == 16 ? ~0ull : (1ull << (8 * (n - 8))) - 1;
        }
    }
};
constexpr KeyMaskTable KEY_MASKS;

inline SequenceMemo* memo_slot(SequenceMemo* memo, const uint64_t key[2]) {
    const uint64_t hash = (key[0] * 0x9E3779B97F4A7C15ull) ^ (key[1] * 0xC2B2AE3D27D4EB4Full);
    return memo + (hash >> 55) % MEMO_SLOTS;
}

// csi_whole for a sequence whose final byte lies in the 16 bytes at q
// (after ESC [; 20 bytes readable), found and split at its ";" by byte
// masks, and looked up in memo when there is one. Null, having acted on
// nothing, for anything csi_whole must read.
const uint8_t* csi_window(AnsiState* s, Pen* pen, CellGrid* grid, const uint8_t* q,
                          SequenceMemo* memo, bool* emptied) {
    uint64_t w[2];
    const int32_t final_at = window_final(q, w);
    if (final_at < 0) {
        return nullptr;
    }
    const uint8_t b = q[final_at];
    const uint8_t* after = q + final_at + 1;
    SequenceMemo* slot = nullptr;
    if (memo != nullptr) {
        const KeyMask& mask = KEY_MASKS.of_length[final_at + 1];
        const uint64_t key[2] = {w[0] & mask.word[0], w[1] & mask.word[1]};
        slot = memo_slot(memo, key);
        if (slot->kind != MEMO_EMPTY && slot->key[0] == key[0] && slot->key[1] == key[1]) {
            if (slot->kind == MEMO_COLOURS) {
                pen->attr = (pen->attr & slot->keep) | slot->set;
            } else {
                pen_forward(pen, grid->width, slot->forward);
            }
            return after;
        }
        slot->key[0] = key[0];
        slot->key[1] = key[1];
        slot->kind = MEMO_EMPTY; // until the sequence proves to be one to keep
    }
    if (b >= 0x20 && b <= 0x3F) {
        return nullptr;
    }
    const uint32_t digits = high_bit_mask(bytes_below(w[0] ^ ('0' * EVERY_BYTE), 10)) |
                            (high_bit_mask(bytes_below(w[1] ^ ('0' * EVERY_BYTE), 10)) << 8);
    const uint32_t before_final = (1u << final_at) - 1;
    const uint32_t semicolons = ~digits & before_final; // the rest are ";" or ":"
    // The colours as they would be if this were ESC[...m, worked out as
    // the parameters come, both on the pen's attribute and as bits kept and
    // set; used when it is one without 38 or 48, memorised without 7.
    uint32_t attr = pen->attr;
    uint32_t keep = 0xFF;
    uint32_t set = 0;
    bool extended = false;
    bool swaps = false;
    int32_t count = 0;
    if (final_at > 0) { // parameters, empty ones included
        uint32_t ends = semicolons | (1u << final_at);
        int32_t start = 0;
        do {
            const int32_t stop = __builtin_ctz(ends);
            ends &= ends - 1;
            if (stop - start > LONGEST_QUICK || (stop < final_at && q[stop] != ';')) {
                return nullptr; // a long number, or ":"
            }
            const int32_t value = window_number(q + start, stop - start);
            s->params[count++] = value; // at most 16 fit in the window
            const SgrEffect effect = rendition_effect(value);
            attr = rendition_step(attr, value);
            keep &= effect.keep;
            set = (set & effect.keep) | effect.set;
            extended |= rendition_is_extended(value);
            swaps |= effect.special != 0;
            start = stop + 1;
        } while (ends != 0);
    }
    if (b == 'm' && !extended) {
        if (count == 0) { // ESC[m: as ESC[0m
            attr = 0x07;
            keep = 0;
            set = 0x07;
        }
        pen->attr = attr;
        if (slot != nullptr && !swaps) {
            slot->kind = MEMO_COLOURS;
            slot->keep = static_cast<uint8_t>(keep);
            slot->set = static_cast<uint8_t>(set);
        }
        return after;
    }
    if (b == 'C') {
        const int32_t forward = forward_of(s->params, count);
        pen_forward(pen, grid->width, forward);
        if (slot != nullptr) {
            slot->kind = MEMO_FORWARD;
            slot->forward = forward;
        }
        return after;
    }
    pen_dispatch(s, pen, grid, b, count, emptied);
    return after;
}

// --- the byte loop ---------------------------------------------------------

// Two cells in each 16-bit lane of a 64-bit word, lowest lane first.
constexpr uint64_t LANE_MASK[5] = {0, 0xFFFFull, 0xFFFFFFFFull, 0xFFFFFFFFFFFFull, ~0ull};
constexpr uint64_t EVERY_LANE = 0x0001000100010001ull;

// Four bytes (low 32 bits) spread to the low bytes of four 16-bit lanes.
inline uint64_t spread_bytes(uint64_t x) {
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
}

// The end of a run, fewer than eight characters, at p (eight bytes
// readable) into cell (eight writable; the cells after the run kept)
// without a branch per character. Returns how many it placed, or -1 when
// the eight bytes hold no end or a placed control byte (the caller's loop
// takes those).
inline int32_t place_short(const uint8_t* p, uint16_t* cell, uint16_t attr) {
    if (!WORDS_LITTLE_ENDIAN) {
        return -1;
    }
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const uint64_t controls = (word - ALL_SPACES) & ~word & HIGH_BITS; // the lowest is exact
    if (controls == 0) {
        return -1;
    }
    const int32_t n = __builtin_ctzll(controls) / 8;
    if (PLACED.placed[p[n]]) {
        return -1;
    }
    const uint64_t attrs = attr * EVERY_LANE;
    const uint64_t low = spread_bytes(word & 0xFFFFFFFFull) | attrs;
    const uint64_t high = spread_bytes(word >> 32) | attrs;
    const uint64_t low_mask = LANE_MASK[n < 4 ? n : 4];
    const uint64_t high_mask = LANE_MASK[n > 4 ? n - 4 : 0];
    uint64_t cells[2];
    std::memcpy(cells, cell, sizeof cells);
    cells[0] = (cells[0] & ~low_mask) | (low & low_mask);
    cells[1] = (cells[1] & ~high_mask) | (high & high_mask);
    std::memcpy(cell, cells, sizeof cells);
    return n;
}

// Places the run of characters at p at the pen's cursor;
// returns where the run ends. A character that fills the last column
// moves the cursor to the next row at once.
const uint8_t* place_run(Pen* pen, CellGrid* grid, const uint8_t* p, const uint8_t* end,
                         int32_t* marked) {
    const int32_t width = grid->width;
    const uint16_t attr = static_cast<uint16_t>(pen->attr << 8);
    int32_t col = pen->col;
    while (p < end && PLACED.placed[*p]) {
        if (col >= width) {
            // Left past the last column by a cursor move.
            col = 0;
            pen->row = escape_add_saturated(pen->row, 1);
        }
        uint16_t* line = cursor_row(grid, pen->row, marked);
        if (line == nullptr) {
            // Dropped with the cursor left in place, so every later
            // character of the run is dropped the same way.
            while (p < end && PLACED.placed[*p]) {
                ++p;
            }
            break;
        }
        uint16_t* cell = line + col;
        const uint8_t* stop = end - p > width - col ? p + (width - col) : end;
        // Eight at a time while none is below 32: every byte the ground
        // state does not place is a control byte.
        while (stop - p >= PLACED_WORD) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (((word - ALL_SPACES) & ~word & HIGH_BITS) != 0) {
                break;
            }
            for (int i = 0; i < PLACED_WORD; ++i) {
                cell[i] = static_cast<uint16_t>(attr | p[i]);
            }
            cell += PLACED_WORD;
            p += PLACED_WORD;
        }
        // The rest of the run, shorter than eight, in one step.
        const int32_t placed = stop - p >= PLACED_WORD ? place_short(p, cell, attr) : -1;
        if (placed >= 0) {
            p += placed;
            cell += placed;
        } else {
            while (p < stop && PLACED.placed[*p]) {
                *cell++ = static_cast<uint16_t>(attr | *p++);
            }
        }
        col = static_cast<int32_t>(cell - line);
        if (col == width) {
            col = 0;
            pen->row = escape_add_saturated(pen->row, 1);
        }
        if (placed >= 0) {
            break; // the run has ended
        }
    }
    pen->col = col;
    return p;
}

} // namespace

void ansi_feed(AnsiState* s, CellGrid* grid, const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length <= 0) {
        return;
    }
    const uint8_t* p = bytes;
    const uint8_t* end = bytes + length;
    int32_t marked = NO_ROW;
    Pen pen;
    pen_load(&pen, s);
    SequenceMemo memo_slots[MEMO_SLOTS];
    SequenceMemo* memo = nullptr;
    if (length >= MEMO_SMALLEST_PIECE) {
        std::memset(memo_slots, 0, sizeof memo_slots);
        memo = memo_slots;
    }
    while (p < end) {
        bool emptied = false;
        if (s->parse != ANSI_GROUND) {
            pen_save(&pen, s);
            p = escape_step(s, grid, p, end, &emptied);
            pen_load(&pen, s);
        } else {
            // Runs of characters and sequences take turns in colour art.
            if (PLACED.placed[*p]) {
                p = place_run(&pen, grid, p, end, &marked);
                if (p == end) {
                    break;
                }
            }
            const uint8_t b = *p++;
            switch (b) {
            case BYTE_ESC:
                if (p < end && *p == '[') {
                    const uint8_t* after = WORDS_LITTLE_ENDIAN && end - p > WINDOW + WINDOW_SLACK
                                               ? csi_window(s, &pen, grid, p + 1, memo, &emptied)
                                               : nullptr;
                    if (after == nullptr) {
                        after = csi_whole(s, &pen, grid, p + 1, end, &emptied);
                    }
                    if (after != nullptr) {
                        p = after;
                    } else {
                        escape_begin_csi(s);
                        ++p;
                    }
                } else {
                    s->parse = ANSI_ESCAPE;
                }
                break;
            case BYTE_TAB: {
                const int64_t next = static_cast<int64_t>(pen.col / TAB_STOP) * TAB_STOP + TAB_STOP;
                pen.col = next >= grid->width ? grid->width - 1 : static_cast<int32_t>(next);
                break;
            }
            case BYTE_LF:
                pen.row = escape_add_saturated(pen.row, 1);
                break;
            case BYTE_CR:
                pen.col = 0;
                break;
            default: // NUL and BEL
                break;
            }
        }
        if (emptied) {
            marked = NO_ROW;
        }
    }
    pen_save(&pen, s);
}

CellGrid ansi_interpret(const uint8_t* content, int32_t content_length, int32_t sauce_width,
                        int32_t sauce_ice) {
    CellGrid grid = grid_make(sauce_width);
    grid.ice = sauce_ice ? 1 : 0;
    AnsiState state;
    ansi_feed(&state, &grid, content, content_length);
    grid_cut_height(&grid);
    return grid;
}
