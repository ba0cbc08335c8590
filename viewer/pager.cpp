// art_view and render_row: the short view, the pager with its typed-ahead
// batching, and the end screens. Relies on sauce_scan, ansi_interpret, the
// output buffer (term_*), key_read / key_poll and the message catalogue.
#include "viewer/pager.h"

#include <cstdio>

#include "term/keys.h"
#include "term/messages.h"
#include "term/output.h"
#include "viewer/sauce.h"

namespace {

constexpr char CLEAR_AND_HOME[] = "\x1b[2J\x1b[1;1H";
constexpr int ATTRIBUTE_NONE = -1;      // no colour sent yet on the row
constexpr int ATTRIBUTE_LIGHT_GREY = 7; // the colour of cells outside the grid
constexpr int RENDITION_SIZE = 24;      // "\x1b[0;1;5;37;40m" and its NUL
constexpr int RULE_ROW = 24;            // screen row of the rule under the window
constexpr int HELP_ROW = 25;            // screen row of the key help
constexpr int RULE_LENGTH = 79;         // bytes of the rule
constexpr char RULE_BYTE = '\xC4';      // CP437 horizontal line

// Releases the grid's cells on every way out of art_view.
struct GridOwner {
    CellGrid grid;
    ~GridOwner() {
        grid_free(&grid);
    }
};

struct PagerState {
    int32_t height;    // the art's rows
    int32_t top;       // grid row at the top of the window
    int32_t drawn_top; // top of the last drawing, -1 before the first
};

int append_rendition(char* out, int attribute) {
    char seq[RENDITION_SIZE];
    int n = std::snprintf(seq, sizeof seq, "\x1b[0;%s%s%d;%dm", (attribute & 8) ? "1;" : "",
                          (attribute & 0x80) ? "5;" : "", 30 + (attribute & 7),
                          40 + ((attribute >> 4) & 7));
    for (int i = 0; i < n; ++i) {
        out[i] = seq[i];
    }
    return n;
}

void write_web_address(const char* web_address) {
    term_print_pipe("|08");
    term_print_pipe(message_text(MSG_SEE_WEB));
    term_print_pipe("|07");
    term_write_text(web_address, -1);
}

void short_view(const CellGrid* grid, int32_t sauce_width, const char* web_address) {
    for (;;) {
        term_set_color(7, 0);
        term_write_str(CLEAR_AND_HOME);
        for (int32_t i = 0; i < grid->rows; ++i) {
            term_goto(i + 1, 1);
            render_row(grid, i);
        }
        term_write_str("\x1b[0m");
        term_goto(grid->rows + 1, 1);
        term_set_color(7, 0);
        if (sauce_width > SCREEN_COLUMNS) {
            term_print_pipe("|12");
            term_printf_pipe(message_text(MSG_TOO_WIDE), sauce_width);
            term_write_str("\r\n");
        }
        write_web_address(web_address);
        term_write_str("\r\n");
        term_print_pipe(message_text(MSG_VIEW_DONE));
        term_write_str(" ");
        KeyCode key = key_read();
        while (key.kind != KEY_KIND_CHAR) {
            key = key_read();
        }
        if (key.value != 'R' && key.value != 'r') {
            return;
        }
    }
}

void pager_draw(const CellGrid* grid, PagerState* pager) {
    for (int32_t i = 0; i < PAGER_WINDOW_ROWS; ++i) {
        term_goto(i + 1, 1);
        render_row(grid, pager->top + i);
    }
    term_write_str("\x1b[0m");
    term_goto(RULE_ROW, 1);
    term_set_color(8, 0);
    char rule[RULE_LENGTH];
    for (char& c : rule) {
        c = RULE_BYTE;
    }
    term_write(rule, RULE_LENGTH);
    term_goto(HELP_ROW, 2);
    term_printf_pipe(message_text(MSG_PAGER_HELP), pager->top + 1, pager->top + PAGER_WINDOW_ROWS,
                     pager->height);
    term_set_color(7, 0);
    term_write_str("\x1b[K");
    pager->drawn_top = pager->top;
}

// Moves the (unclamped) top for one key; false when the key leaves.
bool pager_apply(PagerState* pager, KeyCode key) {
    if (key.kind == KEY_KIND_NAV) {
        switch (key.value) {
        case KEY_UP:
            pager->top -= 1;
            break;
        case KEY_DOWN:
            pager->top += 1;
            break;
        case KEY_PGUP:
            pager->top -= PAGER_PAGE_STEP;
            break;
        case KEY_PGDN:
            pager->top += PAGER_PAGE_STEP;
            break;
        case KEY_HOME:
            pager->top = 0;
            break;
        case KEY_END:
            pager->top = pager->height - PAGER_WINDOW_ROWS;
            break;
        default:
            break; // Left, Right and keys without a use
        }
        return true;
    }
    switch (key.value) {
    case ' ':
        pager->top += PAGER_PAGE_STEP;
        return true;
    case '\r':
    case 27:
    case 'Q':
    case 'q':
        return false;
    default:
        return true;
    }
}

void pager_view(const CellGrid* grid, const char* web_address) {
    term_set_color(7, 0);
    term_write_str(CLEAR_AND_HOME);
    PagerState pager = {grid->rows, 0, -1};
    for (bool staying = true; staying;) {
        if (pager.top > pager.height - PAGER_WINDOW_ROWS) {
            pager.top = pager.height - PAGER_WINDOW_ROWS;
        }
        if (pager.top < 0) {
            pager.top = 0;
        }
        if (pager.top != pager.drawn_top) {
            pager_draw(grid, &pager);
        }
        // A batch: this key and those already typed, up to the budget, move
        // the window once. Inside a batch the top is not clamped.
        KeyCode key = key_read();
        for (int budget = PAGER_BATCH_KEYS;;) {
            staying = pager_apply(&pager, key);
            if (!staying || --budget == 0 || !key_poll()) {
                break;
            }
            key = key_read();
        }
    }
    term_set_color(7, 0);
    term_write_str(CLEAR_AND_HOME);
    write_web_address(web_address);
    term_write_str("\r\n\r\n");
    term_print_pipe("|08[|15Enter|08]");
    key_read();
}

} // namespace

void render_row(const CellGrid* grid, int32_t row) {
    // 80 bytes, each after at most one rendition.
    char line[SCREEN_COLUMNS * RENDITION_SIZE];
    int n = 0;
    int last = ATTRIBUTE_NONE;
    const bool in_grid = row >= 0 && row < grid->rows && grid->cells != nullptr;
    const uint16_t* cells =
        in_grid ? grid->cells + static_cast<size_t>(row) * grid->width : nullptr;
    for (int32_t c = 0; c < SCREEN_COLUMNS; ++c) {
        int attribute = ATTRIBUTE_LIGHT_GREY;
        int ch = ' ';
        if (in_grid && c < grid->width) {
            attribute = cells[c] >> 8;
            ch = cells[c] & 0xFF;
            if (ch < 32 || ch == 255) {
                ch = ' '; // control bytes and 255 would move or vanish on the terminal
            }
        }
        if (attribute != last) {
            n += append_rendition(line + n, attribute);
            last = attribute;
        }
        line[n++] = static_cast<char>(ch);
    }
    term_write(line, n);
}

void art_view(const uint8_t* bytes, int32_t length, const char* web_address) {
    int32_t sauce_width = 0;
    int32_t sauce_ice = 0;
    int32_t content_length = sauce_scan(bytes, length, &sauce_width, &sauce_ice);
    GridOwner owner{ansi_interpret(bytes, content_length, sauce_width, sauce_ice)};
    if (owner.grid.rows <= PAGER_WINDOW_ROWS) {
        short_view(&owner.grid, sauce_width, web_address);
    } else {
        pager_view(&owner.grid, web_address);
    }
}
