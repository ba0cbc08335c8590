// The playback's screen, pacing and drawing. The content goes through the
// art interpreter (ansi_feed) a piece at a time; after each piece the cursor
// is brought back onto the screen: a line feed or a wrap below the last row
// scrolls the screen up, a cursor move is held at the edge. The drawing
// compares the screen with what the caller was last sent.
#include "viewer/playback.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "term/keys.h"
#include "term/messages.h"
#include "term/output.h"
#include "viewer/pager.h"

const int32_t PLAYBACK_RATES_BPS[PLAYBACK_RATE_COUNT] = {2400, 9600, 14400, 38400, 115200, 0};

namespace {

constexpr int MAX_ROWS = 100;              // taller screens are not used whole
constexpr uint16_t LABEL_ATTRIBUTE = 0x70; // black on light grey, SGR colour order
constexpr int LABEL_SIZE = 32;             // " unlimited " and its kind, with the NUL
constexpr int RUN_GAP = 4;                 // unchanged cells sent again rather than a cursor move
constexpr int64_t MS_PER_SECOND = 1000;

PlaybackClock clock_source = nullptr;

int64_t clock_now() {
    if (clock_source != nullptr) {
        return clock_source();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint16_t* screen_cells(Playback* p, int32_t row) {
    return p->screen.cells + static_cast<size_t>(row) * PLAYBACK_COLUMNS;
}

void blank_rows(Playback* p, int32_t from, int32_t upto) {
    for (int32_t r = from; r < upto; ++r) {
        uint16_t* line = screen_cells(p, r);
        for (int32_t c = 0; c < PLAYBACK_COLUMNS; ++c) {
            line[c] = BLANK_CELL;
        }
    }
}

// Gives the screen exactly rows rows again after the interpreter emptied it
// (ESC[2J) or placed a character on the row below it, and blanks the spare
// row under them, which the interpreter takes as blank when it makes it
// again. The cells are there: playback_begin made every row and the grid
// keeps its allocation.
void keep_screen_rows(Playback* p) {
    blank_rows(p, p->screen.rows < p->rows ? p->screen.rows : p->rows, p->rows + 1);
    p->screen.rows = p->rows;
}

// The screen moves up by lines rows; the rows that come in at the bottom are
// blank. Rows below the screen (a character that wrapped there) come up too.
void scroll_up(Playback* p, int32_t lines) {
    p->scrolled = p->scrolled + lines < p->rows ? p->scrolled + lines : p->rows;
    const int32_t held = p->screen.rows; // may be rows + 1
    if (lines < held) {
        std::memmove(screen_cells(p, 0), screen_cells(p, lines),
                     static_cast<size_t>(held - lines) * PLAYBACK_COLUMNS * sizeof(uint16_t));
        p->screen.rows = held - lines;
    } else {
        p->screen.rows = 0;
    }
    keep_screen_rows(p);
}

// Replays bytes [from, upto) of the content, one piece at a time: a run of
// characters that stays on its row, or a single byte.
void replay(Playback* p, int32_t from, int32_t upto) {
    AnsiState& s = p->state;
    const int32_t last_row = p->rows - 1;
    for (int32_t at = from; at < upto;) {
        int32_t piece = 1;
        if (s.parse == ANSI_GROUND && s.col < PLAYBACK_COLUMNS - 1 && p->content[at] >= 32) {
            // Bytes from 32 up are all placed as characters; the run stops
            // short of the last column, so it never wraps.
            const int32_t room = PLAYBACK_COLUMNS - 1 - s.col;
            while (piece < room && at + piece < upto && p->content[at + piece] >= 32) {
                ++piece;
            }
        }
        const int32_t parse_before = s.parse;
        const int32_t row_before = s.row;
        const int32_t col_before = s.col;
        ansi_feed(&s, &p->screen, p->content + at, piece);
        at += piece;
        // A byte taken in the ground state (a line feed, a character that
        // wrapped) scrolls; the end of a control sequence only moves.
        const bool ground =
            s.parse == ANSI_GROUND && (parse_before == ANSI_GROUND || parse_before == ANSI_ESCAPE);
        // A move ends the wait for a wrap after the last column; a colour
        // change does not.
        const bool moved = s.row != row_before || s.col != col_before;
        if (s.row > last_row) {
            if (ground) {
                scroll_up(p, s.row - last_row);
            }
            s.row = last_row;
        }
        if (!ground && moved && s.col >= PLAYBACK_COLUMNS) {
            s.col = PLAYBACK_COLUMNS - 1;
        }
        if (p->screen.rows != p->rows) {
            keep_screen_rows(p);
        }
    }
}

// The screen as the caller should see it now: the cells, and the rate label
// in the top right corner while it lasts.
void compose(Playback* p, bool with_label) {
    std::memcpy(p->wanted.data(), p->screen.cells,
                static_cast<size_t>(p->rows) * PLAYBACK_COLUMNS * sizeof(uint16_t));
    if (!with_label) {
        return;
    }
    char label[LABEL_SIZE];
    playback_label(p, label, sizeof label);
    const int32_t length = static_cast<int32_t>(std::strlen(label));
    for (int32_t i = 0; i < length; ++i) {
        p->wanted[static_cast<size_t>(PLAYBACK_COLUMNS - length + i)] =
            static_cast<uint16_t>((LABEL_ATTRIBUTE << 8) | static_cast<uint8_t>(label[i]));
    }
}

// Has the caller's terminal scroll as the screen did since the last
// drawing, so that only the rows that came in need drawing: line feeds on
// the last row, in light grey on black, the colour of the rows coming in.
void send_scroll(Playback* p) {
    const int32_t lines = p->scrolled;
    p->scrolled = 0;
    if (lines <= 0 || lines >= p->rows) {
        return; // every row changed: drawing them is as cheap
    }
    term_goto(p->rows, 1);
    render_attribute(BLANK_CELL >> 8, &p->last_attribute, p->screen.ice != 0);
    for (int32_t i = 0; i < lines; ++i) {
        term_write_str("\n");
    }
    const size_t moved = static_cast<size_t>(lines) * PLAYBACK_COLUMNS;
    std::memmove(p->shown.data(), p->shown.data() + moved,
                 (p->shown.size() - moved) * sizeof(uint16_t));
    for (size_t i = p->shown.size() - moved; i < p->shown.size(); ++i) {
        p->shown[i] = BLANK_CELL;
    }
    p->cursor_row = p->rows - 1; // a line feed keeps the column
    p->cursor_col = 0;
}

// Sends the cells of `wanted` that differ from `shown`, in runs along each
// row, and parks the cursor where the art's cursor is.
void send_changes(Playback* p) {
    send_scroll(p);
    for (int32_t r = 0; r < p->rows; ++r) {
        // The bottom right cell is never written: some terminals scroll
        // the moment it is.
        const int32_t limit = r == p->rows - 1 ? PLAYBACK_COLUMNS - 1 : PLAYBACK_COLUMNS;
        const size_t base = static_cast<size_t>(r) * PLAYBACK_COLUMNS;
        for (int32_t c = 0; c < limit;) {
            if (p->wanted[base + c] == p->shown[base + c]) {
                ++c;
                continue;
            }
            int32_t end = c + 1;
            for (int32_t k = c + 1, gap = 0; k < limit && gap <= RUN_GAP; ++k) {
                if (p->wanted[base + k] != p->shown[base + k]) {
                    end = k + 1;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            if (p->cursor_row != r || p->cursor_col != c) {
                term_goto(r + 1, c + 1);
            }
            render_cells(&p->wanted[base + c], end - c, &p->last_attribute, p->screen.ice != 0);
            std::memcpy(&p->shown[base + c], &p->wanted[base + c],
                        static_cast<size_t>(end - c) * sizeof(uint16_t));
            // After the last column the terminal's cursor is in its wrap
            // state: where it stands depends on the terminal.
            p->cursor_row = end < PLAYBACK_COLUMNS ? r : -1;
            p->cursor_col = end < PLAYBACK_COLUMNS ? end : -1;
            c = end;
        }
    }
    const int art_col = p->state.col < PLAYBACK_COLUMNS ? p->state.col : PLAYBACK_COLUMNS - 1;
    if (p->cursor_row != p->state.row || p->cursor_col != art_col) {
        term_goto(p->state.row + 1, art_col + 1);
        p->cursor_row = p->state.row;
        p->cursor_col = art_col;
    }
}

} // namespace

bool playback_begin(Playback* p, const uint8_t* content, int32_t length, int32_t ice, int rows,
                    int64_t now_ms) {
    *p = Playback{};
    p->content = content;
    p->length = content != nullptr && length > 0 ? length : 0;
    p->rows = rows < 1 ? 1 : rows > MAX_ROWS ? MAX_ROWS : rows;
    p->screen = grid_make(PLAYBACK_COLUMNS);
    p->screen.ice = ice ? 1 : 0;
    // One row to spare, for a character that wraps below the last row.
    if (grid_row(&p->screen, p->rows) == nullptr) {
        grid_free(&p->screen);
        return false;
    }
    p->screen.rows = p->rows;
    const size_t cells = static_cast<size_t>(p->rows) * PLAYBACK_COLUMNS;
    p->shown.assign(cells, BLANK_CELL);
    p->wanted.assign(cells, BLANK_CELL);
    p->rate_since_ms = now_ms;
    p->label_until_ms = now_ms + PLAYBACK_LABEL_MS;
    p->cursor_row = 0;
    p->cursor_col = 0;
    return true;
}

void playback_end(Playback* p) {
    grid_free(&p->screen);
    p->shown.clear();
    p->wanted.clear();
}

void playback_advance(Playback* p, int64_t now_ms) {
    const int64_t bps = PLAYBACK_RATES_BPS[p->rate];
    int64_t due = p->length;
    if (bps > 0 && now_ms > p->rate_since_ms) {
        due = p->fed_at_rate_change +
              (now_ms - p->rate_since_ms) * bps / PLAYBACK_BITS_PER_BYTE / MS_PER_SECOND;
    } else if (bps > 0) {
        due = p->fed_at_rate_change;
    }
    if (due > p->length) {
        due = p->length;
    }
    if (due > p->fed) {
        replay(p, p->fed, static_cast<int32_t>(due));
        p->fed = static_cast<int32_t>(due);
    }
}

bool playback_tick(Playback* p, int64_t now_ms) {
    if (p->drawn && now_ms - p->drawn_ms < PLAYBACK_FRAME_MS) {
        return false;
    }
    playback_advance(p, now_ms);
    const bool with_label = now_ms < p->label_until_ms;
    compose(p, with_label);
    send_changes(p);
    p->drawn = true;
    p->drawn_ms = now_ms;
    p->label_shown = with_label;
    return true;
}

void playback_step_rate(Playback* p, int step, int64_t now_ms) {
    playback_advance(p, now_ms); // what came at the old rate has come
    int rate = p->rate + step;
    p->rate = rate < 0 ? 0 : rate >= PLAYBACK_RATE_COUNT ? PLAYBACK_RATE_COUNT - 1 : rate;
    p->rate_since_ms = now_ms;
    p->fed_at_rate_change = p->fed;
    p->label_until_ms = now_ms + PLAYBACK_LABEL_MS;
}

int playback_wait_ms(const Playback* p, int64_t now_ms) {
    if (!p->drawn) {
        return 0;
    }
    const int64_t frame = p->drawn_ms + PLAYBACK_FRAME_MS;
    int64_t at = 0;
    if (p->fed < p->length || (now_ms < p->label_until_ms) != p->label_shown) {
        at = frame;
    } else if (p->label_shown) {
        at = p->label_until_ms > frame ? p->label_until_ms : frame;
    } else {
        return -1;
    }
    const int64_t wait = at - now_ms;
    return wait < 0 ? 0 : wait > PLAYBACK_LABEL_MS ? PLAYBACK_LABEL_MS : static_cast<int>(wait);
}

void playback_label(const Playback* p, char* out, int size) {
    const int32_t bps = PLAYBACK_RATES_BPS[p->rate];
    if (bps > 0) {
        std::snprintf(out, static_cast<size_t>(size), " %d bps ", static_cast<int>(bps));
    } else {
        std::snprintf(out, static_cast<size_t>(size), " %s ", message_text(MSG_PLAYBACK_UNLIMITED));
    }
}

void playback_run(const uint8_t* content, int32_t length, int32_t ice, int rows) {
    Playback p;
    if (!playback_begin(&p, content, length, ice, rows, clock_now())) {
        return;
    }
    term_set_color(7, 0);
    term_write_str("\x1b[2J\x1b[1;1H");
    for (;;) {
        playback_tick(&p, clock_now());
        term_flush();
        if (!key_wait(playback_wait_ms(&p, clock_now()))) {
            continue;
        }
        KeyCode key = key_read();
        if (key.kind == KEY_KIND_CHAR && (key.value == '+' || key.value == '-')) {
            playback_step_rate(&p, key.value == '+' ? 1 : -1, clock_now());
        } else {
            break;
        }
    }
    term_write_str("\x1b[0m");
    playback_end(&p);
}

void playback_set_clock(PlaybackClock clock) {
    clock_source = clock;
}
