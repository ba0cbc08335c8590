// The list menu: frame, title, a 17-row window with one highlighted row, a
// position counter, and the key loop. Sends as little as it can: a move
// inside the window redraws two rows and the counter; only a change of the
// window's top redraws all 17 rows. Relies on the output operations,
// key_read, screen_frame and the message catalogue.
#include "term/menu.h"

#include <cstdio>
#include <cstring>

#include "term/keys.h"
#include "term/output.h"
#include "term/screen.h"

namespace {

constexpr int FIRST_ROW = 5;     // screen row of the window's top item
constexpr int COUNTER_ROW = 22;  // position counter
constexpr int LIST_COLUMN = 3;   // rows and counter start here
constexpr int NAME_ROOM = 74;    // row width less the two spaces around the name
constexpr int MIDDLE_OFFSET = 8; // first selection goes to row 13
constexpr int COUNTER_SIZE = 32; // "%d/%d" of two ints
constexpr int NO_TOP = -1;       // the window has not been drawn yet
constexpr int TITLE_ROW = 3;     // the list's title, from column 2
constexpr int TITLE_COLUMN = 2;
constexpr int TITLE_LAST_COLUMN = 79; // the 80th column stays empty
constexpr int PARK_ROW = 24;          // where the cursor waits for a key ...
constexpr int PARK_COLUMN = 79;       // ... out of the way of the rows
constexpr int CHAR_ENTER = 13;        // opens the selection
constexpr int CHAR_ESC = 27;          // goes back
constexpr int CHAR_SPACE = 32;        // pages like PgDn; hot keys are above it

struct Menu {
    const char* const* items;
    int count;
    RowTextFn row_text;
    void* row_context;
};

const char* or_empty(const char* text) {
    return text != nullptr ? text : "";
}

int ascii_lower(int c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int ascii_upper(int c) {
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

bool is_jump_key(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

const char* item_name(const Menu& menu, int index) {
    return or_empty(menu.items[index]);
}

// The callback is asked only here, once per row drawn, and its text is
// written before it can be asked again.
void draw_item(const Menu& menu, int index, int highlighted) {
    const char* right = menu.row_text != nullptr ? menu.row_text(index, menu.row_context) : "";
    list_row(item_name(menu, index), or_empty(right), highlighted);
}

int row_of(int selection, int top) {
    return FIRST_ROW + selection - top;
}

// The top that keeps the selection in the window, as near the asked top as
// the list allows.
int place_window(int top, int selection, int count) {
    if (count > MENU_WINDOW_ROWS) {
        if (top >= count - (MENU_WINDOW_ROWS - 1)) {
            top = count - MENU_WINDOW_ROWS;
        }
        if (top < 0) {
            top = 0;
        }
    } else {
        top = 0;
    }
    if (top > selection) {
        top = selection;
    }
    if (selection > top + MENU_WINDOW_ROWS - 1) {
        top = selection - (MENU_WINDOW_ROWS - 1);
    }
    return top;
}

void draw_window(const Menu& menu, int top) {
    for (int row = FIRST_ROW; row < FIRST_ROW + MENU_WINDOW_ROWS; ++row) {
        int index = top + row - FIRST_ROW;
        term_goto(row, LIST_COLUMN);
        if (index < menu.count) {
            draw_item(menu, index, 0);
        } else {
            term_set_color(7, 0);
            char blank[MENU_ROW_WIDTH];
            std::memset(blank, ' ', sizeof blank);
            term_write(blank, MENU_ROW_WIDTH);
        }
    }
}

void draw_counter(int selection, int count) {
    char counter[COUNTER_SIZE];
    std::snprintf(counter, sizeof counter, "%d/%d", selection + 1, count);
    term_goto(COUNTER_ROW, LIST_COLUMN);
    term_set_color(8, 0);
    term_printf_pipe("%76s", counter);
}

// The next selection after a letter or digit: the next item after the
// selection with that first letter when the selection has it too, else the
// first such item in the list; the selection itself when none has it.
int jump_target(const Menu& menu, int selection, int key) {
    int wanted = ascii_lower(key);
    int first = -1;
    int after = -1;
    for (int i = 0; i < menu.count; ++i) {
        if (ascii_lower(static_cast<unsigned char>(item_name(menu, i)[0])) != wanted) {
            continue;
        }
        if (first < 0) {
            first = i;
        }
        if (after < 0 && i > selection) {
            after = i;
        }
    }
    if (first < 0) {
        return selection;
    }
    bool selected_matches =
        ascii_lower(static_cast<unsigned char>(item_name(menu, selection)[0])) == wanted;
    return selected_matches && after >= 0 ? after : first;
}

int nav_target(int key, int selection, int count) {
    switch (key) {
    case KEY_UP:
        return selection - 1;
    case KEY_DOWN:
        return selection + 1;
    case KEY_PGUP:
        return selection - MENU_WINDOW_ROWS;
    case KEY_PGDN:
        return selection + MENU_WINDOW_ROWS;
    case KEY_HOME:
        return 0;
    case KEY_END:
        return count - 1;
    default:
        return selection; // Left, Right and keys that do nothing
    }
}

bool is_hot_key(const char* hot_keys, int c) {
    if (hot_keys == nullptr || c <= CHAR_SPACE) {
        return false;
    }
    return std::strchr(hot_keys, ascii_upper(c)) != nullptr;
}

// The title may name archive items, so its control bytes are shown as "?"
// like any outside text; its pipe codes still choose colours. It ends
// within its row.
void print_title(const char* title) {
    int columns = TITLE_LAST_COLUMN - TITLE_COLUMN + 1;
    for (const char* p = title; *p != '\0' && columns > 0; ++p) {
        if (p[0] == '|' && p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9') {
            char code[4] = {p[0], p[1], p[2], '\0'};
            term_print_pipe(code);
            p += 2;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(*p);
        char shown = c < 32 || c == 127 || c == 255 ? '?' : *p;
        term_write(&shown, 1);
        --columns;
    }
}

int run_empty_list(int* result) {
    term_goto(FIRST_ROW, LIST_COLUMN + 1);
    term_print_pipe("|08");
    term_print_pipe(message_text(MSG_NOTHING_HERE));
    for (;;) {
        KeyCode key = key_read();
        if (key.kind == KEY_KIND_CHAR && (key.value == CHAR_ESC || key.value == CHAR_ENTER ||
                                          key.value == 'Q' || key.value == 'q')) {
            break;
        }
    }
    *result = 0;
    return -1;
}

} // namespace

void list_row(const char* name, const char* right_text, int highlighted) {
    int right_length = static_cast<int>(std::strlen(right_text));
    // A right-hand text wider than the row leaves no room for the name; a
    // negative width would write the name whole.
    int width = right_length < NAME_ROOM ? NAME_ROOM - right_length : 0;
    int background = highlighted != 0 ? 7 : 0;
    term_set_color(highlighted != 0 ? 0 : 7, background);
    term_write(" ", 1);
    term_write_text(name, width);
    term_write(" ", 1);
    term_set_color(8, background);
    // Sizes and dates come from the archive's listing: shown the safe way.
    term_write_text(right_text, right_length);
    if (highlighted != 0) {
        term_set_color(7, 0);
    }
}

int list_menu(const char* path, const char* title, const char* const* items, int count, int initial,
              MessageId footer, RowTextFn row_text, void* row_context, const char* hot_keys,
              int* result) {
    int ignored_result = 0;
    if (result == nullptr) {
        result = &ignored_result;
    }
    screen_frame(path, footer);
    term_goto(TITLE_ROW, TITLE_COLUMN);
    term_print_pipe("|12");
    print_title(or_empty(title));

    if (count <= 0 || items == nullptr) {
        return run_empty_list(result);
    }

    const Menu menu{items, count, row_text, row_context};
    int selection = initial < 0 ? 0 : (initial >= count ? count - 1 : initial);
    int top = selection - MIDDLE_OFFSET;
    int previous_top = NO_TOP;

    for (;;) {
        top = place_window(top, selection, count);
        if (top != previous_top) {
            draw_window(menu, top);
        }
        term_goto(row_of(selection, top), LIST_COLUMN);
        draw_item(menu, selection, 1);
        draw_counter(selection, count);
        term_goto(PARK_ROW, PARK_COLUMN);

        KeyCode key = key_read();
        int next = selection;
        if (key.kind == KEY_KIND_NAV) {
            next = nav_target(key.value, selection, count);
        } else if (key.value == CHAR_ENTER) {
            *result = 1;
            return selection;
        } else if (key.value == CHAR_ESC) {
            *result = 0;
            return selection;
        } else if (is_hot_key(hot_keys, key.value)) {
            *result = ascii_upper(key.value);
            return selection;
        } else if (key.value == 'Q' || key.value == 'q') {
            *result = 0;
            return selection;
        } else if (key.value == CHAR_SPACE) {
            next = selection + MENU_WINDOW_ROWS;
        } else if (is_jump_key(key.value)) {
            next = jump_target(menu, selection, key.value);
        }

        if (next < 0) {
            next = 0;
        } else if (next >= count) {
            next = count - 1;
        }
        if (next != selection) {
            term_goto(row_of(selection, top), LIST_COLUMN);
            draw_item(menu, selection, 0);
        }
        selection = next;
        previous_top = top;
    }
}
