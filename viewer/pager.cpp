// art_view and render_row: the short view, the pager with its typed-ahead
// batching, the sideways window over wide art, iCE colours for the caller's
// terminal, and the end screens with the credits, sized to the caller's
// screen. Relies on sauce_scan / sauce_credits, ansi_interpret, the output
// buffer (term_*), key_read / key_poll, the message catalogue and the
// modem-speed playback.
#include "viewer/pager.h"

#include <cstring>

#include "kit/kit.h"
#include "term/keys.h"
#include "term/messages.h"
#include "term/output.h"
#include "term/screen.h"
#include "viewer/credits.h"
#include "viewer/playback.h"
#include "viewer/sauce.h"

namespace {

constexpr char CLEAR_AND_HOME[] = "\x1b[2J\x1b[1;1H";
// BBS terminals show the blink bit as a bright background while this mode
// is set; others ignore it and blink. Set before the first art row, since
// some terminals apply it only to cells drawn after it.
constexpr char ICE_MODE_ON[] = "\x1b[?33h";
constexpr char ICE_MODE_OFF[] = "\x1b[?33l";
constexpr int ATTRIBUTE_NONE = -1;      // no colour sent yet on the row
constexpr int RULE_LENGTH = 79;         // bytes of the rule
constexpr char RULE_BYTE = '\xC4';      // CP437 horizontal line
constexpr int SIDEWAYS_HELP_COLUMN = 3; // where the rule carries the sideways help

// A row outside the grid: spaces in light grey on black.
struct BlankRow {
    uint16_t cells[SCREEN_COLUMNS];
    BlankRow() {
        for (uint16_t& cell : cells) {
            cell = BLANK_CELL;
        }
    }
};

// Releases the grid's cells on every way out of art_view.
struct GridOwner {
    CellGrid grid;
    ~GridOwner() {
        grid_free(&grid);
    }
};

// The file being shown: its content for the playback, where N and P go, and
// the texts of its end screens.
struct ViewFile {
    const uint8_t* content;
    int32_t content_length;
    int32_t ice; // the SAUCE record's iCE flag
    ViewNeighbours neighbours;
    const char* credits;     // the credits line, empty when the art names nobody
    const char* web_address; // outside text
};

struct PagerState {
    int32_t height;     // the art's rows
    int32_t top;        // grid row at the top of the window
    int32_t drawn_top;  // top of the last drawing, -1 before the first
    int32_t window;     // art rows on screen: the screen's rows less the footer
    int32_t drawn_rows; // screen rows of the last drawing, 0 before the first
    int32_t left;       // grid column at the left of the window
    int32_t drawn_left; // left of the last drawing
};

// What a key asks of a view.
enum ViewAction { ACTION_STAY, ACTION_LEAVE, ACTION_NEXT, ACTION_PREVIOUS, ACTION_PLAY };

// N and P towards a neighbour there is; ACTION_STAY for every other key.
ViewAction flip_action(KeyCode key, ViewNeighbours neighbours) {
    if (key.kind != KEY_KIND_CHAR) {
        return ACTION_STAY;
    }
    if ((key.value == 'N' || key.value == 'n') && neighbours.next) {
        return ACTION_NEXT;
    }
    if ((key.value == 'P' || key.value == 'p') && neighbours.previous) {
        return ACTION_PREVIOUS;
    }
    return ACTION_STAY;
}

bool has_neighbour(ViewNeighbours neighbours) {
    return neighbours.next || neighbours.previous;
}

// N or P in a view of a list's file, towards no file: it does nothing. (In
// a view of a file seen alone they are keys like any other.)
bool is_idle_flip(KeyCode key, ViewNeighbours neighbours) {
    const bool flip = key.kind == KEY_KIND_CHAR && (key.value == 'N' || key.value == 'n' ||
                                                    key.value == 'P' || key.value == 'p');
    return flip && has_neighbour(neighbours) && flip_action(key, neighbours) == ACTION_STAY;
}

bool is_play_key(KeyCode key) {
    return key.kind == KEY_KIND_CHAR && (key.value == 'A' || key.value == 'a');
}

ViewExit exit_of(ViewAction action) {
    return action == ACTION_NEXT       ? VIEW_NEXT
           : action == ACTION_PREVIOUS ? VIEW_PREVIOUS
                                       : VIEW_LEAVE;
}

void play(const ViewFile& file) {
    playback_run(file.content, file.content_length, file.ice, screen_rows());
}

bool is_wide(const CellGrid* grid) {
    return grid->width > SCREEN_COLUMNS;
}

// The rightmost left column: the window never passes the art's width.
int32_t sideways_limit(const CellGrid* grid) {
    return is_wide(grid) ? grid->width - SCREEN_COLUMNS : 0;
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

void write_sideways_help(const CellGrid* grid, int32_t left) {
    term_printf_pipe(message_text(MSG_WIDE_HELP), left + 1, left + SCREEN_COLUMNS, grid->width);
}

// One row from column 1, cut at column 79 like the address below it.
void write_credits(const char* credits) {
    term_print_pipe("|15");
    term_write_text_cut(credits, SCREEN_COLUMNS - 1);
}

// From column 1; an address too long for the row is cut at column 79, so
// it never wraps over the lines below it.
void write_web_address(const char* web_address) {
    const char* see_web = message_text(MSG_SEE_WEB);
    term_print_pipe("|08");
    term_print_pipe(see_web);
    term_print_pipe("|07");
    term_write_text_cut(web_address, SCREEN_COLUMNS - 1 - static_cast<int>(std::strlen(see_web)));
}

// Rows the short view writes under the art: the address and the prompt,
// and for wide art the sideways help.
int short_view_notice_rows(const CellGrid* grid) {
    return PAGER_FOOTER_ROWS + (is_wide(grid) ? 1 : 0);
}

bool fits_short_view(const CellGrid* grid) {
    return grid->rows <= screen_rows() - short_view_notice_rows(grid);
}

// A key the short view acts on: a character, but not N or P towards no file.
bool is_short_view_key(KeyCode key, ViewNeighbours neighbours) {
    return key.kind == KEY_KIND_CHAR && !is_idle_flip(key, neighbours);
}

void short_view_draw(const CellGrid* grid, const ViewFile& file, int32_t left) {
    term_set_color(7, 0);
    term_write_str(CLEAR_AND_HOME);
    for (int32_t i = 0; i < grid->rows; ++i) {
        term_goto(i + 1, 1);
        render_row(grid, i, left);
    }
    term_write_str("\x1b[0m");
    term_goto(grid->rows + 1, 1);
    term_set_color(7, 0);
    // The credits only where they leave the rest on the screen: scrolling
    // would push the art's first rows off it.
    if (file.credits[0] != '\0' && grid->rows + 1 + short_view_notice_rows(grid) <= screen_rows()) {
        write_credits(file.credits);
        term_write_str("\r\n");
    }
    if (is_wide(grid)) {
        write_sideways_help(grid, left);
        term_write_str("\r\n");
    }
    write_web_address(file.web_address);
    term_write_str("\r\n");
    term_print_pipe(message_text(MSG_VIEW_DONE));
    if (has_neighbour(file.neighbours)) {
        term_print_pipe(message_text(MSG_VIEW_KEYS_FLIP));
    }
    term_print_pipe(message_text(MSG_VIEW_KEYS_PLAY));
    term_write_str(" ");
}

// ACTION_STAY when the screen has become too short for the art, which is then paged.
ViewAction short_view(const CellGrid* grid, const ViewFile& file) {
    const int32_t most_left = sideways_limit(grid);
    int32_t left = 0;
    for (bool draw = true;;) {
        if (!fits_short_view(grid)) {
            return ACTION_STAY;
        }
        if (draw) {
            short_view_draw(grid, file, left);
        }
        // Navigation keys typed ahead move the window once, as in the pager;
        // only Left and Right do anything. N or P with no file that way are
        // passed over. A key the view acts on ends the batch.
        const int32_t drawn_left = left;
        KeyCode key = key_read();
        for (int budget = PAGER_BATCH_KEYS; !is_short_view_key(key, file.neighbours);) {
            apply_sideways(&left, key);
            if (--budget == 0 || !key_poll()) {
                break;
            }
            key = key_read();
        }
        left = clamp(left, 0, most_left);
        draw = true;
        if (!is_short_view_key(key, file.neighbours)) {
            draw = left != drawn_left;
        } else if (is_play_key(key)) {
            play(file);
        } else if (key.value != 'R' && key.value != 'r') {
            ViewAction action = flip_action(key, file.neighbours);
            return action == ACTION_STAY ? ACTION_LEAVE : action;
        }
    }
}

void pager_draw(const CellGrid* grid, PagerState* pager, ViewNeighbours neighbours) {
    for (int32_t i = 0; i < pager->window; ++i) {
        term_goto(i + 1, 1);
        render_row(grid, pager->top + i, pager->left);
    }
    term_write_str("\x1b[0m");
    term_goto(pager->window + 1, 1);
    term_set_color(8, 0);
    char rule[RULE_LENGTH];
    for (char& c : rule) {
        c = RULE_BYTE;
    }
    term_write(rule, RULE_LENGTH);
    if (is_wide(grid)) {
        term_goto(pager->window + 1, SIDEWAYS_HELP_COLUMN);
        term_write_str(" ");
        write_sideways_help(grid, pager->left);
        term_write_str(" ");
    }
    term_goto(pager->window + 2, 2);
    term_printf_pipe(message_text(has_neighbour(neighbours) ? MSG_PAGER_HELP_FLIP : MSG_PAGER_HELP),
                     pager->top + 1, pager->top + pager->window, pager->height);
    term_set_color(7, 0);
    term_write_str("\x1b[K");
    pager->drawn_top = pager->top;
    pager->drawn_left = pager->left;
}

// Moves the (unclamped) top for one key; anything but ACTION_STAY ends the batch.
ViewAction pager_apply(PagerState* pager, KeyCode key, ViewNeighbours neighbours) {
    const int32_t page_step = pager->window - 1; // one row of the previous page stays
    if (key.kind == KEY_KIND_NAV) {
        switch (key.value) {
        case KEY_UP:
            pager->top -= 1;
            break;
        case KEY_DOWN:
            pager->top += 1;
            break;
        case KEY_PGUP:
            pager->top -= page_step;
            break;
        case KEY_PGDN:
            pager->top += page_step;
            break;
        case KEY_HOME:
            pager->top = 0;
            break;
        case KEY_END:
            pager->top = pager->height - pager->window;
            break;
        default:
            apply_sideways(&pager->left, key); // Left, Right; other keys have no use
            break;
        }
        return ACTION_STAY;
    }
    switch (key.value) {
    case ' ':
        pager->top += page_step;
        return ACTION_STAY;
    case '\r':
    case 27:
    case 'Q':
    case 'q':
        return ACTION_LEAVE;
    case 'A':
    case 'a':
        return ACTION_PLAY;
    default:
        return flip_action(key, neighbours);
    }
}

ViewExit pager_view(const CellGrid* grid, const ViewFile& file) {
    PagerState pager = {grid->rows, 0, -1, 0, 0, 0, 0};
    const int32_t most_left = sideways_limit(grid);
    for (ViewAction action = ACTION_STAY; action != ACTION_LEAVE;) {
        // A new screen height (or the first drawing) clears and sizes the
        // window; otherwise the screen is cleared only here and at the end.
        const int rows = screen_rows();
        if (rows != pager.drawn_rows) {
            term_set_color(7, 0);
            term_write_str(CLEAR_AND_HOME);
            pager.window = rows - PAGER_FOOTER_ROWS;
            pager.drawn_rows = rows;
            pager.drawn_top = -1;
        }
        pager.top = clamp(pager.top, 0, pager.height - pager.window);
        pager.left = clamp(pager.left, 0, most_left);
        if (pager.top != pager.drawn_top || pager.left != pager.drawn_left) {
            pager_draw(grid, &pager, file.neighbours);
        }
        // A batch: this key and those already typed, up to the budget, move
        // the window once. Inside a batch the window is not clamped.
        KeyCode key = key_read();
        for (int budget = PAGER_BATCH_KEYS;;) {
            action = pager_apply(&pager, key, file.neighbours);
            if (action != ACTION_STAY || --budget == 0 || !key_poll()) {
                break;
            }
            key = key_read();
        }
        if (action == ACTION_NEXT || action == ACTION_PREVIOUS) {
            return exit_of(action);
        }
        if (action == ACTION_PLAY) {
            play(file);
            pager.drawn_rows = 0; // the playback used the whole screen
        }
    }
    term_set_color(7, 0);
    term_write_str(CLEAR_AND_HOME);
    if (file.credits[0] != '\0') {
        write_credits(file.credits);
        term_write_str("\r\n");
    }
    write_web_address(file.web_address);
    term_write_str("\r\n\r\n");
    term_print_pipe("|08[|15Enter|08]");
    if (has_neighbour(file.neighbours)) {
        term_print_pipe(message_text(MSG_VIEW_KEYS_FLIP));
    }
    // Any key leaves, but N or P with no file that way does nothing.
    for (;;) {
        KeyCode key = key_read();
        if (!is_idle_flip(key, file.neighbours)) {
            return exit_of(flip_action(key, file.neighbours));
        }
    }
}

ViewExit show(const CellGrid* grid, const ViewFile& file) {
    if (fits_short_view(grid)) {
        ViewAction action = short_view(grid, file);
        if (action != ACTION_STAY) {
            return exit_of(action);
        }
    }
    return pager_view(grid, file);
}

} // namespace

void render_cells(const uint16_t* cells, int32_t count, int* last_attribute, bool ice) {
    // count bytes, each after at most one rendition.
    char line[SCREEN_COLUMNS * (RENDITION_MAX + 1)];
    int n = 0;
    int last = *last_attribute;
    const bool bright_codes = kit_output_utf8();
    if (count > SCREEN_COLUMNS) {
        count = SCREEN_COLUMNS;
    }
    for (int32_t c = 0; c < count; ++c) {
        int attribute = cells[c] >> 8;
        int ch = cells[c] & 0xFF;
        if (ch < 32 || ch == 255) {
            ch = ' '; // control bytes and 255 would move or vanish on the terminal
        }
        if (attribute != last) {
            n += term_format_rendition(line + n, attribute, ice, bright_codes);
            last = attribute;
        }
        line[n++] = static_cast<char>(ch);
    }
    *last_attribute = last;
    if (n > 0) {
        term_write(line, n);
    }
}

void render_attribute(int attribute, int* last_attribute, bool ice) {
    if (attribute == *last_attribute) {
        return;
    }
    char seq[RENDITION_MAX];
    term_write(seq, term_format_rendition(seq, attribute, ice, kit_output_utf8()));
    *last_attribute = attribute;
}

void render_row(const CellGrid* grid, int32_t row, int32_t left) {
    static const BlankRow blank;
    int last = ATTRIBUTE_NONE;
    const bool ice = grid->ice != 0;
    const bool in_grid = row >= 0 && row < grid->rows && grid->cells != nullptr;
    // Blank columns before the grid's first, the grid's columns in the
    // window, then blank columns up to 80.
    const int32_t lead = in_grid ? clamp(-left, 0, SCREEN_COLUMNS) : SCREEN_COLUMNS;
    const int32_t first = left + lead;
    const int32_t shown = in_grid ? clamp(grid->width - first, 0, SCREEN_COLUMNS - lead) : 0;
    render_cells(blank.cells, lead, &last, ice);
    if (shown > 0) {
        render_cells(grid->cells + static_cast<size_t>(row) * grid->width + first, shown, &last,
                     ice);
    }
    render_cells(blank.cells, SCREEN_COLUMNS - lead - shown, &last, ice);
}

ViewExit art_view(const uint8_t* bytes, int32_t length, const char* web_address,
                  ViewNeighbours neighbours) {
    int32_t sauce_width = 0;
    int32_t ice = 0;
    int32_t content_length = sauce_scan(bytes, length, &sauce_width, &ice);
    GridOwner owner{ansi_interpret(bytes, content_length, sauce_width, ice)};
    char credits[CREDITS_LINE_SIZE];
    credits_format(sauce_credits(bytes, length), credits, sizeof credits);
    const ViewFile file = {bytes, content_length, ice, neighbours, credits, web_address};
    // UTF-8 callers get the bright backgrounds as colours of their own.
    const bool ice_mode = owner.grid.ice != 0 && !kit_output_utf8();
    if (ice_mode) {
        term_write_str(ICE_MODE_ON);
        kit_set_text(KIT_TEXT_TERMINAL_RESTORE, ICE_MODE_OFF); // should the kit end the session
    }
    ViewExit exit = show(&owner.grid, file);
    if (ice_mode) {
        term_write_str(ICE_MODE_OFF);
        kit_set_text(KIT_TEXT_TERMINAL_RESTORE, nullptr);
    }
    return exit;
}
