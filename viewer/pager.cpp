// art_view and render_row: the short view, the pager with its typed-ahead
// batching, the sideways window over wide art, iCE colours for the caller's
// terminal, and the end screens. Relies on sauce_scan / sauce_credits,
// ansi_interpret, the output buffer (term_*), key_read / key_poll and the
// message catalogue.
#include "viewer/pager.h"

#include <cstring>

#include "kit/kit.h"
#include "term/keys.h"
#include "term/messages.h"
#include "term/output.h"
#include "viewer/credits.h"
#include "viewer/sauce.h"

namespace {

constexpr char CLEAR_AND_HOME[] = "\x1b[2J\x1b[1;1H";
// BBS terminals show the blink bit as a bright background while this mode
// is set; others ignore it and blink. Set before the first art row, since
// some terminals apply it only to cells drawn after it.
constexpr char ICE_MODE_ON[] = "\x1b[?33h";
constexpr char ICE_MODE_OFF[] = "\x1b[?33l";
constexpr int ATTRIBUTE_NONE = -1;      // no colour sent yet on the row
constexpr int ATTRIBUTE_LIGHT_GREY = 7; // the colour of cells outside the grid
constexpr int SCREEN_ROWS = 25;         // the short view's notices end by this row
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

// What one view shows besides the art.
struct ViewText {
    const char* credits;     // the credits line, empty when the art names nobody
    const char* web_address; // outside text
};

struct PagerState {
    int32_t height;     // the art's rows
    int32_t top;        // grid row at the top of the window
    int32_t drawn_top;  // top of the last drawing, -1 before the first
    int32_t left;       // grid column at the left of the window
    int32_t drawn_left; // left of the last drawing
};

// The rightmost left column: the window never passes the art's width.
int32_t sideways_limit(const CellGrid* grid) {
    return grid->width > SCREEN_COLUMNS ? grid->width - SCREEN_COLUMNS : 0;
}

// Lowest wins over highest, so a window taller than the art stays at 0.
int32_t clamp(int32_t value, int32_t lowest, int32_t highest) {
    if (value > highest) {
        value = highest;
    }
    return value < lowest ? lowest : value;
}

// Moves the (unclamped) left column for Left and Right; other keys do nothing.
void apply_sideways(int32_t* left, KeyCode key) {
    if (key.kind == KEY_KIND_NAV && key.value == KEY_LEFT) {
        *left -= SIDEWAYS_STEP;
    } else if (key.kind == KEY_KIND_NAV && key.value == KEY_RIGHT) {
        *left += SIDEWAYS_STEP;
    }
}

// Screen rows a line of text takes: a terminal that wraps at once moves on
// after the 80th column.
int rows_of(const char* text) {
    return static_cast<int>(std::strlen(text)) / SCREEN_COLUMNS + 1;
}

void write_credits(const char* credits) {
    term_print_pipe("|15");
    term_write_text(credits, -1);
}

void write_web_address(const char* web_address) {
    term_print_pipe("|08");
    term_print_pipe(message_text(MSG_SEE_WEB));
    term_print_pipe("|07");
    term_write_text(web_address, -1);
}

void short_view_draw(const CellGrid* grid, const ViewText& text, int32_t left) {
    term_set_color(7, 0);
    term_write_str(CLEAR_AND_HOME);
    for (int32_t i = 0; i < grid->rows; ++i) {
        term_goto(i + 1, 1);
        render_row(grid, i, left);
    }
    term_write_str("\x1b[0m");
    term_goto(grid->rows + 1, 1);
    term_set_color(7, 0);
    // The credits only where they leave the web address and the prompt on
    // the screen: scrolling would push the art's first rows off it.
    if (text.credits[0] != '\0' && grid->rows + rows_of(text.credits) + 2 <= SCREEN_ROWS) {
        write_credits(text.credits);
        term_write_str("\r\n");
    }
    write_web_address(text.web_address);
    term_write_str("\r\n");
    term_print_pipe(message_text(MSG_VIEW_DONE));
    if (grid->width > SCREEN_COLUMNS) {
        term_printf_pipe(message_text(MSG_WIDE_HELP), left + 1, left + SCREEN_COLUMNS, grid->width);
    }
    term_write_str(" ");
}

void short_view(const CellGrid* grid, const ViewText& text) {
    const int32_t most_left = sideways_limit(grid);
    int32_t left = 0;
    for (bool draw = true;;) {
        if (draw) {
            short_view_draw(grid, text, left);
        }
        const int32_t drawn_left = left;
        // Navigation keys typed ahead move the window once, as in the pager;
        // only Left and Right do anything. A character ends the batch.
        KeyCode key = key_read();
        for (int budget = PAGER_BATCH_KEYS; key.kind != KEY_KIND_CHAR;) {
            apply_sideways(&left, key);
            if (--budget == 0 || !key_poll()) {
                break;
            }
            key = key_read();
        }
        left = clamp(left, 0, most_left);
        if (key.kind == KEY_KIND_CHAR && key.value != 'R' && key.value != 'r') {
            return;
        }
        draw = key.kind == KEY_KIND_CHAR || left != drawn_left;
    }
}

void pager_draw(const CellGrid* grid, PagerState* pager) {
    for (int32_t i = 0; i < PAGER_WINDOW_ROWS; ++i) {
        term_goto(i + 1, 1);
        render_row(grid, pager->top + i, pager->left);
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
    const MessageId help = grid->width > SCREEN_COLUMNS ? MSG_PAGER_HELP_WIDE : MSG_PAGER_HELP;
    term_printf_pipe(message_text(help), pager->top + 1, pager->top + PAGER_WINDOW_ROWS,
                     pager->height);
    term_set_color(7, 0);
    term_write_str("\x1b[K");
    pager->drawn_top = pager->top;
    pager->drawn_left = pager->left;
}

// Moves the (unclamped) window for one key; false when the key leaves.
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
            apply_sideways(&pager->left, key); // Left, Right; other keys have no use
            break;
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

void pager_view(const CellGrid* grid, const ViewText& text) {
    term_set_color(7, 0);
    term_write_str(CLEAR_AND_HOME);
    PagerState pager = {grid->rows, 0, -1, 0, 0};
    const int32_t most_left = sideways_limit(grid);
    for (bool staying = true; staying;) {
        pager.top = clamp(pager.top, 0, pager.height - PAGER_WINDOW_ROWS);
        pager.left = clamp(pager.left, 0, most_left);
        if (pager.top != pager.drawn_top || pager.left != pager.drawn_left) {
            pager_draw(grid, &pager);
        }
        // A batch: this key and those already typed, up to the budget, move
        // the window once. Inside a batch the window is not clamped.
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
    if (text.credits[0] != '\0') {
        write_credits(text.credits);
        term_write_str("\r\n");
    }
    write_web_address(text.web_address);
    term_write_str("\r\n\r\n");
    term_print_pipe("|08[|15Enter|08]");
    key_read();
}

} // namespace

void render_row(const CellGrid* grid, int32_t row, int32_t left) {
    // 80 bytes, each after at most one rendition.
    char line[SCREEN_COLUMNS * (RENDITION_MAX + 1)];
    int n = 0;
    int last = ATTRIBUTE_NONE;
    const bool in_grid = row >= 0 && row < grid->rows && grid->cells != nullptr;
    const uint16_t* cells =
        in_grid ? grid->cells + static_cast<size_t>(row) * grid->width : nullptr;
    const bool ice = grid->ice != 0;
    const bool bright_codes = kit_output_utf8();
    for (int32_t c = left; c < left + SCREEN_COLUMNS; ++c) {
        int attribute = ATTRIBUTE_LIGHT_GREY;
        int ch = ' ';
        if (in_grid && c >= 0 && c < grid->width) {
            attribute = cells[c] >> 8;
            ch = cells[c] & 0xFF;
            if (ch < 32 || ch == 255) {
                ch = ' '; // control bytes and 255 would move or vanish on the terminal
            }
        }
        if (attribute != last) {
            n += term_format_rendition(line + n, attribute, ice, bright_codes);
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
    char credits[CREDITS_LINE_SIZE];
    credits_format(sauce_credits(bytes, length), credits, sizeof credits);
    const ViewText text = {credits, web_address};
    // UTF-8 callers get the bright backgrounds as colours of their own.
    const bool ice_mode = owner.grid.ice != 0 && !kit_output_utf8();
    if (ice_mode) {
        term_write_str(ICE_MODE_ON);
    }
    if (owner.grid.rows <= PAGER_WINDOW_ROWS) {
        short_view(&owner.grid, text);
    } else {
        pager_view(&owner.grid, text);
    }
    if (ice_mode) {
        term_write_str(ICE_MODE_OFF);
    }
}
